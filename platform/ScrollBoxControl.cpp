/*
 * Holds a child's bounds and visibility and reports their changes to the parent scroll box, which
 * repaints and keeps its scroll extent from them. Painting requests and stacking order are passed
 * on to the parent and do nothing without one. Mouse events go to handlers that may be unset.
 */
#include "platform/ScrollBoxControl.h"

#include "platform/ScrollBox.h"

namespace platform {

TControl::TControl(TScrollBox* AParent) {
    SetParent(AParent);
}

TControl::~TControl() {
    // Leaves the box's list before the object is gone. Virtual calls on it resolve to TControl's
    // own versions by now, whatever the derived class overrides.
    SetParent(nullptr);
}

void TControl::SetParent(TScrollBox* AParent) {
    // Setting the same parent again keeps the child's place in the stacking order.
    if (AParent == FParent)
        return;
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    // The old area must be queued and the old reach measured before the fields change. A visible
    // child moved from left 10 to left 50 with width 20 queues 10..30 here and 50..70 below.
    Invalidate();
    const TScrollBox::TReach Before = FParent ? FParent->ReachOf(*this) : TScrollBox::TReach{};
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
    if (FParent)
        FParent->ChildChanged(Before, FParent->ReachOf(*this));
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible)
        return;
    // Goes to the parent directly, since the control's own Invalidate skips a hidden control and
    // FVisible is still false here when showing.
    if (FParent && HasArea())
        FParent->Invalidate(BoundsRect(), true);
    const TScrollBox::TReach Before = FParent ? FParent->ReachOf(*this) : TScrollBox::TReach{};
    FVisible = Value;
    // Only controls with an area count in the scroll range.
    if (FParent && HasArea())
        FParent->ChildChanged(Before, FParent->ReachOf(*this));
}

void TControl::BringToFront() {
    if (FParent)
        FParent->SetChildOrder(this, FParent->ControlCount() - 1);
}

void TControl::SendToBack() {
    if (FParent)
        FParent->SetChildOrder(this, 0);
}

void TControl::Invalidate() {
    if (FParent && FVisible && HasArea())
        FParent->Invalidate(BoundsRect(), true);
}

void TControl::Update() {
    if (FParent)
        FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::SetCursor(TCursor Value) {
    FCursor = Value;
}

TPoint TControl::ClientToScreen(const TPoint& P) const {
    const TPoint inParent = ClientToParent(P);
    return FParent ? FParent->ClientToScreen(inParent) : inParent;
}

TPoint TControl::ScreenToClient(const TPoint& P) const {
    const TPoint inParent = FParent ? FParent->ScreenToClient(P) : P;
    return {inParent.x - FLeft, inParent.y - FTop};
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::ParentScrolled(int, int) {}

} // namespace platform
