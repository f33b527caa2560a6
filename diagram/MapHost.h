#pragma once

#include "platform/CanvasTypes.h"
#include "platform/ScrollBoxMouse.h"

#include <QList>

class QObject;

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
    virtual void SetHitSegment(int) {}

    // What a box's mouse handlers change and pass on. A host whose map is only drawn (a
    // print, an export) keeps these: nothing is selected or dragged through it, and nothing
    // reaches a surface.

    // In order of selection.
    virtual const QList<TTablePaint*>& Selection() const {
        static const QList<TTablePaint*> None;
        return None;
    }
    // Both repaint the boxes whose marks change; ToggleSelected leaves that to the caller.
    virtual void ToggleSelected(TTablePaint*) {}
    virtual void SelectAlone(TTablePaint*) {}
    // Unmarks the selected link and forgets the link hit.
    virtual void DeselectLink() {}
    // The box pressed by the mouse that leads a drag; nullptr once it has been dropped.
    virtual TTablePaint* DragLeader() const { return nullptr; }
    virtual void SetDragLeader(TTablePaint*) {}
    virtual bool MapChanged() const { return false; }
    virtual void SetMapChanged(bool) {}
    virtual void UpdateCommands() {}
    // The links whose grown bounds meet Rect (client coordinates of the scroll box), kept for
    // a group drop to repaint. A new press empties the list first.
    virtual void ClearRepaintList() {}
    virtual void CollectRepaintLinks(const platform::TRect&) {}
    // The size of the map surface, which no dragged box leaves.
    virtual int SurfaceWidth() const { return 0; }
    virtual int SurfaceHeight() const { return 0; }

    // The map surface's mouse handlers. The sender is either the main window, with surface
    // coordinates, or the box itself, with its own coordinates.
    virtual QObject* MainWindow() { return nullptr; }
    virtual void MainPaintBoxMouseDown(QObject*, platform::TMouseButton, platform::TShiftState, int,
                                       int) {}
    virtual void MainPaintBoxMouseMove(QObject*, platform::TShiftState, int, int) {}
    virtual void MainPaintBoxMouseUp(QObject*, platform::TMouseButton, platform::TShiftState, int,
                                     int) {}
};
