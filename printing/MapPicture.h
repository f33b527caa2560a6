#pragma once

#include "platform/CanvasTypes.h"

#include <QList>
#include <memory>
#include <vector>

class QPainter;
class TLinkPaint;
class TTablePaint;

namespace platform {
class TCanvas;
}

// What the print and export commands take from the map window.
struct TMapContent {
    QList<TTablePaint*> Boxes; // in stacking order
    QList<TLinkPaint*> Links;  // in stacking order
    QList<TTablePaint*> Selection;
    struct TOptions {
        bool FieldTypes = false;
        bool CrossPoints = false;
    } Options;
};

// The map as it prints and exports: copies of its boxes at full size (zoom 1 : 1, one map
// unit a pixel at 96 dots per inch) placed at their map positions, with copies of the links
// between them, drawn by the same routines that draw the screen. It does not follow the map window
// after it is made: not its zoom, scrolling, selection or drag, nor the screen's palette.
class TMapPicture {
public:
    // The view options the boxes are drawn with.
    using TOptions = TMapContent::TOptions;

    // Boxes: those to show, in stacking order (the first lies under the others); of the
    // links, those between two of them, their ends on the copies' brackets and their nodes
    // taken from the window's zoom to full size.
    TMapPicture(const QList<TTablePaint*>& Boxes, const QList<TLinkPaint*>& Links,
                const TOptions& Options);
    // The whole map, or only its selected boxes and the links between them.
    TMapPicture(const TMapContent& Map, bool SelectedOnly);
    ~TMapPicture();
    TMapPicture(const TMapPicture&) = delete;
    TMapPicture& operator=(const TMapPicture&) = delete;

    bool IsEmpty() const { return FBoxes.empty(); }
    int BoxCount() const { return static_cast<int>(FBoxes.size()); }
    int LinkCount() const { return static_cast<int>(FLinks.size()); }
    // The copies, in stacking order.
    const TTablePaint& Box(int Index) const { return *FBoxes.at(static_cast<size_t>(Index)); }
    const TLinkPaint& Link(int Index) const { return *FLinks.at(static_cast<size_t>(Index)); }
    // In map coordinates: what the boxes and links cover, and that with a margin round it.
    platform::TRect UsedArea() const;
    platform::TRect Extent() const;
    static constexpr int Margin = 16;

    // Draws on Canvas the map as seen from Origin (the map point at the canvas's (0, 0)).
    // Only what meets the canvas's clip is drawn, where the canvas can tell its clip.
    void Draw(platform::TCanvas& Canvas, const platform::TPoint& Origin) const;
    // The same on a painter whose transform maps map units onto its device: the fonts are
    // sized for the map's resolution and scaled with the figures.
    void Paint(QPainter& Painter, const platform::TPoint& Origin) const;
    // Whether anything of the map lies in Area (map coordinates).
    bool Shows(const platform::TRect& Area) const;

    // The map's own resolution: one map unit is a pixel at 96 dots per inch.
    static constexpr int Dpi = 96;

private:
    class THost;

    std::unique_ptr<THost> FHost;
    std::vector<std::unique_ptr<TTablePaint>> FBoxes;
    std::vector<std::unique_ptr<TLinkPaint>> FLinks;
};
