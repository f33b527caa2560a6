#pragma once

#include "platform/CanvasTypes.h"

namespace platform {
class TCanvas;
}

class TLinkPaint;
class TTablePaint;

// What a box or a link needs from the main window: its selection, the check marks of the
// view options, the snap steps, the scroll positions, the map surface, the selected link
// and the link hit test. The main window implements it; tests implement it too.
class TMapHost {
public:
    virtual ~TMapHost() = default;

    virtual bool IsSelected(const TTablePaint* Box) const = 0;
    virtual int SelectionCount() const = 0;

    // The check marks of ViewFieldTypes, CrossPoints and SnapToGrid.
    virtual bool FieldTypesShown() const = 0;
    virtual bool CrossPointsShown() const = 0;
    virtual bool SnapToGridChecked() const = 0;
    virtual int SnapStepX() const = 0;
    virtual int SnapStepY() const = 0;

    // Of PaintScrollBox.
    virtual int HorzScrollPosition() const = 0;
    virtual int VertScrollPosition() const = 0;

    // The canvas of MainPaintBox, in surface coordinates.
    virtual platform::TCanvas& SurfaceCanvas() = 0;

    // The link drawn with its node handles, and the node drawn in the current node's colour.
    virtual const TLinkPaint* SelectedLink() const = 0;
    virtual int HitNode() const = 0;
    // While set, the selected link is redrawn without its marks.
    virtual bool ErasingSelection() const = 0;

    // The first link, in stacking order, with a segment near the surface point P; the
    // segment and P are kept as where the link was hit. nullptr when none is near.
    virtual TLinkPaint* FindLinkAt(const platform::TPoint& P) = 0;
};
