#pragma once

#include "platform/CanvasTypes.h"

#include <QList>

class TLinkPaint;
class TMapForm;
class TTablePaint;
struct TDragState;

// Several selected boxes dragged together by the one pressed (the leader): outlines follow
// the mouse, the drop moves every box by the same displacement, snapping each one alone,
// and carries the nodes of the links between them.
class TGroupDrag {
public:
    TGroupDrag(TMapForm& Form, TDragState& Drag);

    // X and Y are in the leader's own coordinates, as it passes its press, moves and
    // release on.
    void Start(TTablePaint& Leader, int X, int Y);
    void Move(TTablePaint& Leader, int X, int Y);
    void Drop();
    // Whether the drag in progress has moved at least once; a new press clears it.
    bool Moved() const { return FGroupMoved; }
    void ResetMoved() { FGroupMoved = false; }

    // The links with nodes whose two boxes are both selected: they follow the group.
    void CollectMovingLinks();
    const QList<TLinkPaint*>& MovingLinks() const { return FMovingLinks; }
    // Adds (DX, DY) to every node of the moving links, then forgets them.
    void MoveLinkNodes(int DX, int DY);
    // Appends to List, in stacking order and each once, the links whose bounds grown by 2
    // pixels meet Rect (client coordinates of the scroll box).
    void CollectLinksInRect(const platform::TRect& Rect, QList<TLinkPaint*>& List) const;
    // The links near the group, collected by the leader at the press and repainted at the
    // drop.
    QList<TLinkPaint*>& RepaintList() { return FRepaintList; }
    // The map's elements are being freed.
    void ForgetElements();

private:
    void DrawOutlines();
    platform::TPoint Displacement() const;
    platform::TPoint Snapped(int X, int Y) const;

    TMapForm& FForm;
    TDragState& FDrag;
    bool FGroupMoved = false;
    platform::TPoint FLeaderStart;
    platform::TRect FGroupBounds;
    QList<TLinkPaint*> FMovingLinks;
    QList<TLinkPaint*> FRepaintList;
};
