#pragma once

#include "platform/CanvasTypes.h"

class TLinkPaint;

// The geometry of the link hit tests. Points are surface coordinates.

inline bool WithinTolerance(int A, int B, int Tol) {
    return (A > B ? A - B : B - A) <= Tol;
}

// Nearly vertical and nearly horizontal segments are tested against their extent; any other
// against the whole straight line through A and B, which the caller limits to the link's
// neighbourhood.
bool PointNearSegment(const platform::TPoint& P, const platform::TPoint& A,
                      const platform::TPoint& B);

// Orders the corners and takes the right and bottom edges into the rectangle.
void NormalizeRect(platform::TRect& R);

// The first segment of Link near P, from its start through its nodes to its end: the index
// a node added there takes. -1 when none is.
int HitSegment(const TLinkPaint& Link, const platform::TPoint& P);

// The first node of Link within 4 pixels of P in both directions; -1 for none or no link.
int FindNodeAt(const platform::TPoint& P, const TLinkPaint* Link);
