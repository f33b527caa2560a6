#pragma once

#include "platform/CanvasTypes.h"

// What the drags of the map surface share: whether one is in progress, and where it started
// and where it stands now, in surface coordinates.
struct TDragState {
    // False while a press is being handled.
    bool MouseDownDone = false;
    // A rubber band, a node drag or a group drag.
    bool Dragging = false;
    platform::TPoint Origin;
    platform::TPoint Point;
};
