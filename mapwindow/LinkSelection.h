#pragma once

#include "platform/CanvasTypes.h"

class TLinkPaint;
class TMapForm;

// The one selected link, drawn with its node handles, and the link hit by the mouse.
// Selecting a link and selecting boxes exclude each other.
class TLinkSelection {
public:
    explicit TLinkSelection(TMapForm& Form);

    // The link under P becomes the link hit (none when no link is near), with the node of it
    // under P.
    TLinkPaint* HitTest(const platform::TPoint& P);
    // The node of the link hit under P, -1 for none; kept as the node hit.
    int HitNodeAt(const platform::TPoint& P);
    // A left press on empty surface or on a link: the link hit is selected, the boxes are
    // not; a press beside every link unselects the link.
    void SelectAt(const platform::TPoint& P);
    // Link, with its handles drawn, in place of the link selected before.
    void Select(TLinkPaint* Link);
    // The selected link loses its handles; neither it nor a link hit is left.
    void DeselectLink();

private:
    // Drawn now as the map stands, hidden or not.
    void RepaintShown(TLinkPaint& Link);

    TMapForm& FForm;
};
