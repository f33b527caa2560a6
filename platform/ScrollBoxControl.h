#pragma once

#include "platform/CanvasTypes.h"
#include "platform/Cursors.h"
#include "platform/ScrollBoxMouse.h"

#include <QObject>
#include <functional>

namespace platform {

class TScrollBox;

// Sender is the control (or whoever passes an event on: the program's handlers are called
// with the main window as sender too).
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TMouseEvent =
    std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, TShiftState Shift, int X, int Y)>;

// A child of a scroll box, in its parent's stacking order. Bounds are in the parent's client
// coordinates, so they change when the parent scrolls. Controls with an area are painted
// by the parent's Update and receive the mouse; controls without one (TCustomControl) only
// paint when the program asks them to.
class TControl : public QObject {
public:
    explicit TControl(TScrollBox* AParent = nullptr);
    ~TControl() override;

    TScrollBox* Parent() const { return FParent; }
    // Leaves the old parent and joins the new one on top of its stacking order.
    void SetParent(TScrollBox* AParent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Each goes through SetBounds, so an override sees every change.
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // Moves and sizes the control; the area it left and the area it takes are invalidated
    // with erasing.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    virtual bool HasArea() const { return true; }
    // Where Paint may draw, in the parent's client coordinates: the control's own area, and
    // what it draws on other controls' canvases. The parent's Update paints every child whose
    // drawing meets the region it paints.
    virtual TRect DrawingArea() const { return BoundsRect(); }

    void BringToFront();
    void SendToBack();

    // Queues the control's area on the parent, with erasing.
    void Invalidate();
    // Paints what is queued on the parent at once.
    void Update();
    // Invalidate, then Update: the area is erased and every control in it repainted.
    void Repaint();
    // Draws the control; called by the parent's Update, or directly to redraw at once.
    virtual void Paint() {}

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);

    // Between control, parent client and screen coordinates.
    TPoint ClientToParent(const TPoint& P) const { return {P.x + FLeft, P.y + FTop}; }
    TPoint ClientToScreen(const TPoint& P) const;
    TPoint ScreenToClient(const TPoint& P) const;

    // The handlers run the events; an override that does its own work calls them first
    // (the inherited behaviour).
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DblClick();

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnDblClick;

protected:
    // The parent scrolled and moved the control by (DX, DY). Scrolling changes Left and Top
    // directly, without SetBounds, as the old platform did; a control that keeps bounds of
    // its own can follow here.
    virtual void ParentScrolled(int DX, int DY);

private:
    friend class TScrollBox;

    TScrollBox* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    TCursor FCursor = crDefault;
};

} // namespace platform
