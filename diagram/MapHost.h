#pragma once

namespace platform {
class TCanvas;
}

class TTablePaint;

// What a box or a link needs from the main window: its selection, the check marks of the
// view options, the snap steps, the scroll positions and the map surface. The main window
// implements it; tests implement it too.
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
};
