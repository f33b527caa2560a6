#pragma once

#include "platform/CanvasTypes.h"
#include "platform/Colors.h"
#include "platform/ScrollBoxControl.h"
#include "platform/ScrollBoxScrollBar.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRegion>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class TCanvas;
class TControlCanvas;

// A scrolling client area that holds graphic controls in stacking order and paints them
// into a backing image.
//
// Invalidate queues a region (optionally to be erased); Update paints the queue at once:
// the erased part is filled with Color, then every visible child with an area whose
// drawing meets the queue is painted, bottom of the stacking order first, with its canvas
// clipped to its part of the queue; then Qt is asked to show it. Qt's paint events only copy the
// image. A queue nobody updates is painted when the event loop next runs. Canvases used
// at other times draw straight into the image and show it at once, which keeps inverting
// drag feedback exact.
//
// A press captures the mouse for the child under it (the topmost one with an area) until
// the buttons are released; where no child lies the box's own events receive the mouse.
// While Update paints, every canvas of the box is clipped to the region being painted, so
// that an update changes nothing outside its region and gives there what a full repaint
// gives.
class TScrollBox : public QAbstractScrollArea {
public:
    explicit TScrollBox(QWidget* Parent = nullptr);
    // Deletes the children still on it: the box owns them.
    ~TScrollBox() override;

    TColor Color() const { return FColor; }
    // Invalidates the whole client area with erasing.
    void SetColor(TColor Value);
    // Where the system colours of the box and of its children's drawing take their
    // values (the desktop's palette unless set); invalidates like SetColor.
    TColorScheme ColorScheme() const { return FColorScheme; }
    void SetColorScheme(TColorScheme Value);

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }
    int IndexOf(const TControl* Control) const;
    // Control.SetParent does the same.
    void InsertControl(TControl* Control);
    void RemoveControl(TControl* Control);
    // Every child in Leaving at once, in one pass over the children; the others keep their
    // order. The children removed are not freed.
    void RemoveControls(const QSet<const TControl*>& Leaving);
    // Moves a child in the stacking order (0 = bottom), clamped to the list.
    void SetChildOrder(TControl* Control, int Order);
    // The topmost visible child with an area containing P (client coordinates), or nullptr.
    TControl* ControlAtPos(const TPoint& P) const;

    TControlScrollBar& HorzScrollBar() { return FHorzScrollBar; }
    TControlScrollBar& VertScrollBar() { return FVertScrollBar; }
    const TControlScrollBar& HorzScrollBar() const { return FHorzScrollBar; }
    const TControlScrollBar& VertScrollBar() const { return FVertScrollBar; }
    // Scrolls so that the content point (X, Y) is at the client origin, as far as it can.
    void ScrollTo(int X, int Y);
    // Scrolls as little as brings the child into the client area; a child larger than the
    // area shows its left or top part.
    void ScrollInView(const TControl* Control);

    int ClientWidth() const;
    int ClientHeight() const;
    TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
    TPoint ClientToScreen(const TPoint& P) const;
    TPoint ScreenToClient(const TPoint& P) const;

    // Draws straight into the backing image in client coordinates.
    TCanvas* Canvas() const;
    // The image the client area is painted into (device pixel ratio of the widget; all
    // coordinates logical).
    const QImage& BackingImage() const { return FImage; }

    // The whole client area, with erasing.
    void Invalidate();
    void Invalidate(const TRect& R, bool Erase);
    void Update();
    void Repaint();
    // What is queued and not yet painted, in client coordinates.
    QRegion QueuedRegion() const { return FQueued; }
    // Update is painting Control now: what it draws is the map as it stands, not feedback
    // drawn over it.
    bool IsPainting(const TControl* Control) const { return IsBeingPainted(Control); }

    // Mouse positions reported to the controls are kept inside Area (client coordinates)
    // until released. Qt cannot hold the pointer itself on every platform, so the pointer
    // may leave the area while what the program sees stays within it.
    void ConfineMouse(const TRect& Area);
    void ReleaseMouseConfinement() { FConfinement.reset(); }
    bool MouseConfined() const { return FConfinement.has_value(); }
    // The control that holds the mouse from a press until the release, or nullptr.
    TControl* CaptureControl() const { return FCapture; }

    // The box's own mouse events, for positions where no child lies.
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Sends a mouse event to the client area at P (client coordinates) the way Qt delivers
    // one, for tests and scripted input. Shift holds the keys and the buttons held after the
    // event, as the event itself reports them (ssDouble makes a press a double click).
    enum TMouseAction { maDown, maMove, maUp };
    void SimulateMouse(TMouseAction Action, TMouseButton Button, TShiftState Shift,
                       const TPoint& P);

protected:
    bool viewportEvent(QEvent* Event) override;
    void scrollContentsBy(int DX, int DY) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    friend class TControl;
    friend class TControlCanvas;
    friend class TControlScrollBar;

    // How far one child reaches to the right and down, in content coordinates (scroll
    // position included); a hidden child or one without an area reaches nowhere.
    struct TReach {
        int Right = 0;
        int Bottom = 0;
    };
    TReach ReachOf(const TControl& Control) const;
    // Called by the children when their bounds, visibility or order change. Given how far
    // the child reached before and after, the children's extent is kept without a recount,
    // so that building a map of thousands of boxes is not quadratic.
    void ChildChanged();
    void ChildChanged(TReach Before, TReach After);
    void UpdateScrollRanges();
    int ChildrenExtent(Qt::Orientation Kind) const;
    // Makes the image match the client area; a new size queues the whole area.
    void EnsureImage();
    void PostUpdate();
    // The clip of a control's canvas, in client coordinates.
    QRegion CanvasClip(const TControl* Control) const;
    void ShowRect(const TRect& R);
    bool IsBeingPainted(const TControl* Control) const {
        return FUpdating && Control && Control == FPaintingControl;
    }
    void MouseEvent(QMouseEvent* Event);
    TPoint Confined(const TPoint& P) const;

    TColor FColor = clWindow;
    TColorScheme FColorScheme = TColorScheme::Desktop;
    std::vector<TControl*> FControls;
    TControlScrollBar FHorzScrollBar;
    TControlScrollBar FVertScrollBar;
    std::unique_ptr<TControlCanvas> FCanvas;
    QImage FImage;
    QRegion FQueued;
    QRegion FQueuedErase;
    bool FUpdatePosted = false;
    bool FUpdating = false;
    const TControl* FPaintingControl = nullptr;
    QRegion FPaintingClip;
    QRegion FPaintingRegion;
    TControl* FCapture = nullptr;
    std::optional<TRect> FConfinement;
    // The children's extent per axis while known; a child leaving the far edge makes it unknown.
    mutable std::optional<int> FExtentRight;
    mutable std::optional<int> FExtentBottom;
    bool FAdjustingRanges = false;
    bool FRangesAgain = false;
    bool FCaptureSelf = false;
    TCursor FShownCursor = crDefault;
};

} // namespace platform
