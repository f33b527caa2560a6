#pragma once

#include "engine/Dbi.h"
#include "platform/CanvasTypes.h"
#include "platform/Colors.h"
#include "platform/GraphicControl.h"

#include <QList>
#include <QString>
#include <vector>

class TLinkPaint;
class TMapHost;

namespace platform {
class TCanvas;
class TScrollBox;
} // namespace platform

// Bits of a field entry's flag word (the first spare word of its descriptor).
enum : engine::UINT16 {
    ffKey = 1,       // the field belongs to the table's key
    ffIndexed = 2,   // it has an index that is not the primary one
    ffUnique = 4,    // that index is unique
    ffAscending = 8, // that index is ascending
};

// One field of a box, as the engine reported it.
struct TFieldEntry {
    engine::FLDDesc Desc{};
    QString TypeCode;
    QString SizeText;

    engine::UINT16 Flags() const { return Desc.iUnUsed[0]; }
    QString Name() const;
};

// One table on the map: a titled box listing the fields, with a bracket column at its
// sides for each referential-integrity constraint (master side left, dependent side right).
class TTablePaint : public platform::TGraphicControl {
public:
    TTablePaint(TMapHost& AHost, const engine::CURProps& CursorProps,
                platform::TScrollBox* AParent);
    ~TTablePaint() override;

    TMapHost& Host() const { return FHost; }

    // The descriptor's flag word must already be set; both re-size the box.
    int AddField(const engine::FLDDesc& Descriptor);
    int AddRefIntegrity(const engine::RINTDesc& Descriptor);
    const TFieldEntry& FieldEntry(int Index) const {
        return FFields.at(static_cast<size_t>(Index));
    }
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    QString Title() const;
    // The engine's properties of the table, as the box was built from them.
    const engine::CURProps& CursorProps() const { return FCursorProps; }

    // Measures in the map font at MapFontSize, which each applies to Canvas first.
    int ContentWidth(platform::TCanvas& Canvas);
    int TypeColumnWidth(platform::TCanvas& Canvas);
    int FieldsHeight(platform::TCanvas& Canvas) const;

    // Sizes the box and its margins for NewZoom and sets the units for it.
    void ApplyZoom(double OldZoom, double NewZoom);

    // The logical position and size: while this box alone is dragged they run ahead of the
    // control, which stays where the press found it.
    int GetLeft() const;
    int GetTop() const;
    int GetWidth() const;
    int GetHeight() const;
    void SetLeft(int V);
    void SetTop(int V);
    void SetWidth(int V);
    void SetHeight(int V);
    void SetBounds(int L, int T, int W, int H) override;

    void Paint() override;
    // The box, and the links it draws while they are shown.
    platform::TRect DrawingArea() const override;
    // The box as Paint draws it when it is not dragged, on any canvas in box coordinates
    // (its own, a printer's, an export's).
    void PaintTo(platform::TCanvas& Canvas);
    void DrawFieldLine(platform::TCanvas& Canvas, int DX, const platform::TRect& TextRect,
                       int Index, int DY);
    // Middle of row K (0 the title, else a field number) at the body's left or right edge,
    // in box coordinates: where links and brackets meet the box.
    platform::TPoint LeftAttachPoint(int K) const;
    platform::TPoint RightAttachPoint(int K) const;
    // A notched head with its tip at (X, Y), pointing left, filled with the brush.
    void DrawArrowHead(platform::TCanvas& Canvas, int X, int Y) const;

    // Off while a box is built, while several boxes are dragged and during a zoom: Paint
    // then draws nothing.
    bool PaintEnabled() const { return FPaintEnabled; }
    void SetPaintEnabled(bool Enabled) { FPaintEnabled = Enabled; }
    // Off until the box's links exist: a lone selected box is drawn as its outline then.
    bool LinksShown() const { return FLinksShown; }
    void SetLinksShown(bool Shown) { FLinksShown = Shown; }
    // From the end of a press on the box until its release: the control stays where it is
    // and only the logical bounds move.
    bool Dragging() const { return FDragging; }
    void SetDragging(bool Dragging) { FDragging = Dragging; }

    // The table's file as the user chose it, and the upper-case name that is the box's
    // identity on the map.
    void Identify(const QString& TableKey, const QString& TableFile);
    const QString& TableKey() const { return FTableKey; }
    const QString& TableFile() const { return FTableFile; }
    // The file name upper-cased, as boxes are matched to the names of an insertion.
    const QString& UpperTableFile() const { return FUpperTableFile; }

    // The position in map coordinates, independent of zoom and scrolling.
    int MapX() const { return FMapX; }
    int MapY() const { return FMapY; }
    // One bracket column per constraint: master side on the left, dependent side on the right.
    int LeftMargin() const { return FLeftMargin; }
    int RightMargin() const { return FRightMargin; }
    const std::vector<engine::RINTDesc>& RefIntegrities() const { return FRefIntegrities; }
    // The links this box made (it holds the foreign key), and those of dependent boxes that
    // end at it. A link to the box itself is in both.
    const QList<TLinkPaint*>& LinksAsDependent() const { return FLinksAsDependent; }
    const QList<TLinkPaint*>& LinksAsMaster() const { return FLinksAsMaster; }

    // A new link between the two boxes, its ends at the given surface points, listed as this
    // box's own.
    TLinkPaint* AddLink(TTablePaint* Master, TTablePaint* Dependent,
                        const platform::TPoint& MasterPoint, const platform::TPoint& DependentPoint,
                        const QString& ConstraintName, const QString& DependentName,
                        const QString& MasterName);
    // A link already listed is not listed twice.
    void AddMasterLink(TLinkPaint* Link);
    // Takes Link out of both lists; the link itself stays.
    void DetachLink(TLinkPaint* Link);
    // Frees every link of the box, each once, after taking it out of the other box's list, as
    // the box leaves the map.
    void FreeLinks();
    // A link for each dependent-side constraint whose master box is on the map and reports
    // the same constraint.
    void CreateLinks();
    // Lists the links that the dependent boxes made for this box's master-side constraints.
    void ConnectLinks();
    // Where the link of a constraint meets the box, in box coordinates: the vertical middle of
    // its bracket, at the outer end of the bracket's column (Index, from 0). Names match
    // whatever their case. False, and P unchanged, when the box has no such constraint or
    // the constraint names no field.
    bool FindMasterEnd(const QString& ConstraintName, int& Index, platform::TPoint& P,
                       const QString& OtherName) const;
    bool FindDependentEnd(const QString& ConstraintName, int& Index, platform::TPoint& P,
                          const QString& OtherName) const;
    // Puts the ends of the box's links on its brackets; nodes stay where they are.
    void UpdateLinkPoints();

    // Selects and drags the box with the left button, alone or as the leader of the
    // selection; passes link hits, group drags and right clicks on to the map surface.
    // Shift is compared as an exact set of keys and buttons.
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                   int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;

protected:
    void ParentScrolled(int DX, int DY) override;

private:
    // Width and height from the measures, as adding a field or a constraint leaves them.
    void Resize();
    // What the normal drawing and the drag outline share, offset by (X0, Y0): the type
    // column line and the row separators; the brackets with their heads and cross points.
    void DrawRowLines(platform::TCanvas& Canvas, int X0, int Y0, int TypeWidth);
    void DrawBrackets(platform::TCanvas& Canvas, int X0, int Y0, platform::TColor Fill,
                      bool CrossPoints);
    void DrawDragOutline();
    void DrawFieldRow(platform::TCanvas& Canvas, int X, int Y, int Xr, int Index, int TypeWidth);
    // The moved links of a box dragged alone: each erased where it was and drawn where it is.
    void DrawLinkFeedback();
    // The links of both lists, each once.
    QList<TLinkPaint*> OwnLinks() const;
    bool FindEnd(engine::RINTType Side, const QString& ConstraintName, int& Index,
                 platform::TPoint& P, const QString& OtherName) const;
    // The first box on the map, in stacking order, whose key is Key.
    TTablePaint* BoxWithKey(const QString& Key) const;
    // The surface point of the box's top-left corner.
    platform::TPoint SurfaceOrigin() const;
    // The surface point of (X, Y) in box coordinates.
    platform::TPoint SurfacePoint(int X, int Y) const;

    // The press that starts a drag of this box, alone or in a group, and the release that
    // ends a drag of it alone.
    void StartDrag(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y);
    void DropAlone(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y);
    // Keeps (X, Y) such that the box dragged there stays on the map surface.
    void ClampToSurface(int& X, int& Y) const;
    void MarkMapChanged();
    // Queues, with erasing, the lines of the box's links that a drag of it moves: the
    // segment at the box when it is dragged alone, the whole link in a group.
    void QueueLinkLines() const;

    TMapHost& FHost;
    // Only ever compared with nullptr: the press went to a link, and so do the moves and
    // the release that follow it.
    TLinkPaint* FLinkHit = nullptr;
    bool FPaintEnabled = true;
    int FLeftMargin = 0;
    int FRightMargin = 0;
    int FBoundsLeft = 0;
    int FBoundsTop = 0;
    int FBoundsWidth = 0;
    int FBoundsHeight = 0;
    // The logical position and the mouse position (box coordinates) at the last mouse event
    // of the current press.
    int FDragLeft = 0;
    int FDragTop = 0;
    int FDragX = 0;
    int FDragY = 0;
    bool FLinksShown = false;
    QString FTableKey;
    // Kept for the lookups of link building and insertion, which meet every box of the map.
    QString FUpperTableKey;
    QString FTableFile;
    QString FUpperTableFile;
    std::vector<TFieldEntry> FFields;
    std::vector<engine::RINTDesc> FRefIntegrities;
    QList<TLinkPaint*> FLinksAsDependent;
    QList<TLinkPaint*> FLinksAsMaster;
    engine::CURProps FCursorProps{};
    bool FDragging = false;
    int FMapX = 0;
    int FMapY = 0;
};
