#pragma once

#include "platform/CanvasTypes.h"

class TMapForm;
struct TDragState;

// The dotted band that a press on empty surface pulls open: the boxes it meets join the
// selection when it is dropped.
class TRubberBand {
public:
    TRubberBand(TMapForm& Form, TDragState& Drag);

    // A band without area at P; the selection is the caller's.
    void Start(const platform::TPoint& P);
    void Move(const platform::TPoint& P);
    // Every box whose rectangle shares an area with the band is added to the selection.
    void Drop();

private:
    void Draw();

    TMapForm& FForm;
    TDragState& FDrag;
};
