#pragma once

#include <QList>
#include <QPoint>

class TLinkPaint;
class TTablePaint;

namespace platform {
class TControl;
class TScrollBox;
} // namespace platform

// Where the mouse last found a link: the link, the segment a new node goes into, the node
// under the mouse or selected (-1 none), and the surface point of the hit.
struct TLinkHit {
    TLinkPaint* Link = nullptr;
    int Segment = 0;
    int Node = -1;
    QPoint Point;
};

// What every feature of the map window reads: the map's elements in stacking order, the
// selection, the links selected and hit, whether the selected link is being unmarked, the
// drag leader, the changed and no-map flags and the snap steps. The elements are the children of
// the scroll box but the surface under them, so that the order the scroll box paints in is the only
// one.
class TMapState {
public:
    TMapState(platform::TScrollBox& Map, const platform::TControl& Surface);

    // The table boxes are the elements with an area, the links those without.
    bool IsMapElement(const platform::TControl* Control) const;
    bool IsTableBox(const platform::TControl* Control) const;
    QList<platform::TControl*> Elements() const;
    QList<TTablePaint*> Boxes() const;
    int TableCount() const;
    int ElementCount() const;

    // In order of selection, each box once.
    const QList<TTablePaint*>& Selection() const { return FSelection; }
    bool IsSelected(const TTablePaint* Box) const { return FSelection.contains(Box); }
    int SelectionCount() const { return static_cast<int>(FSelection.size()); }
    void Select(TTablePaint* Box);
    void Deselect(TTablePaint* Box) { FSelection.removeAll(Box); }
    void ClearSelection() { FSelection.clear(); }
    // Every box on the map, in stacking order.
    void SelectAll() { FSelection = Boxes(); }

    TLinkPaint* SelectedLink() const { return FSelectedLink; }
    void SetSelectedLink(TLinkPaint* Link) { FSelectedLink = Link; }
    const TLinkHit& Hit() const { return FHit; }
    void SetHit(const TLinkHit& Hit) { FHit = Hit; }
    // While set, the selected link is redrawn without its marks.
    bool ErasingSelection() const { return FErasingSelection; }
    void SetErasingSelection(bool Value) { FErasingSelection = Value; }
    // The box pressed by the mouse that leads a group drag.
    TTablePaint* DragLeader() const { return FDragLeader; }
    void SetDragLeader(TTablePaint* Box) { FDragLeader = Box; }
    // No link selected or hit, none being unmarked and no drag leader, as a new map starts.
    void ResetPointer();
    // After the elements are freed nothing may refer to them.
    void ForgetElements();
    // Before one box or link is freed: nothing selected, hit or dragging refers to it after.
    void ForgetBox(const TTablePaint* Box);
    void ForgetLink(const TLinkPaint* Link);

    bool Changed() const { return FChanged; }
    // An empty map has nothing to save, so it is never changed. False when Value is the
    // flag already.
    bool SetChanged(bool Value);
    bool NoMap() const { return FNoMap; }
    // False when Value is the flag already.
    bool SetNoMap(bool Value);

    // In pixels at the current zoom.
    int SnapX() const { return FSnapX; }
    int SnapY() const { return FSnapY; }
    void SetSnapSteps(int X, int Y);

private:
    platform::TScrollBox& FMap;
    const platform::TControl& FSurface;
    QList<TTablePaint*> FSelection;
    TLinkPaint* FSelectedLink = nullptr;
    TLinkHit FHit;
    bool FErasingSelection = false;
    TTablePaint* FDragLeader = nullptr;
    bool FChanged = false;
    bool FNoMap = false;
    int FSnapX = 8;
    int FSnapY = 8;
};
