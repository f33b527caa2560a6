#pragma once

#include "platform/CanvasTypes.h"

class TLinkPaint;
class TMapForm;
struct TDragState;

// Added to a node's snapped y: 4 at zoom 1, 2 at 0.5 and 3 at 0.25, the factor compared
// exactly; 4 at any other.
int NodeSnapOffset(double Zoom);
// Where a node dragged to P lands, whether or not the grid is on: x rounded up to a snap
// step, y up to half a step, plus the offset.
platform::TPoint SnappedNode(const platform::TPoint& P, int SnapX, int SnapY, double Zoom);

// A node of the selected link dragged on the map surface: the two segments at it follow the
// mouse inverted, and the drop puts the node on the grid.
class TNodeDrag {
public:
    TNodeDrag(TMapForm& Form, TDragState& Drag);

    // Node Hit.Node of the link hit (the map state's) is picked up: the link is drawn
    // without the two segments at the node, which are drawn as feedback.
    void Start();
    void Move(const platform::TPoint& P);
    // Marks the map changed.
    void Drop(const platform::TPoint& P);
    // A node drag is in progress.
    bool Dragging() const { return FDraggingNode; }
    void Stop() { FDraggingNode = false; }

private:
    TLinkPaint* Link() const;
    int Node() const;
    void DrawSegments();
    void PlaceNode(const platform::TPoint& P);

    TMapForm& FForm;
    TDragState& FDrag;
    bool FDraggingNode = false;
};
