/*
 * Hosts child controls over one back image, which the viewport's paint event copies to the window.
 * Invalidate collects the areas to paint and posts a single event; Update then erases them and
 * lets the children that meet them paint, first to last. Mouse events go to the child that holds
 * the capture, else to the one under the mouse, else to the box's own events. Child positions are
 * relative to the window, so scrolling shifts both the children and the image. The scroll ranges
 * rest on a cached extent of the children, kept current through ChildChanged.
 */
#include "platform/ScrollBox.h"

#include "platform/ScrollBoxCanvas.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

namespace {

// Registered at run time, so it does not clash with another event type in the program.
const QEvent::Type PaintQueueEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

std::optional<TMouseButton> ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return mbLeft;
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        // Other buttons, such as back and forward, have no counterpart here, and MouseEvent drops
        // them.
        return std::nullopt;
    }
}

Qt::MouseButton QtButton(TMouseButton button) {
    switch (button) {
    case mbRight:
        return Qt::RightButton;
    case mbMiddle:
        return Qt::MiddleButton;
    case mbLeft:
        break;
    }
    return Qt::LeftButton;
}

// Qt's held buttons include the one just pressed but not the one just released, so a release
// arrives without its own button in the state.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

// How far to scroll along one axis so that [Near, Far) lies within [0, Size).
int ScrollIntoView(int Near, int Far, int Size) {
    if (Near < 0)
        return Near;
    // In a window of 100, an area from 90 to 120 scrolls by 20. One from 10 to 150 does not fit
    // and scrolls by only 10, which puts its near edge at 0.
    if (Far > Size)
        return std::min(Far, Near + Size) - Size;
    return 0;
}

} // namespace

TScrollBox::TScrollBox(QWidget* Parent)
    : QAbstractScrollArea(Parent), FHorzScrollBar(*this, Qt::Horizontal),
      FVertScrollBar(*this, Qt::Vertical), FCanvas(std::make_unique<TControlCanvas>(this)) {
    // Moves are needed with no button held too, for the cursor and for OnMouseMove.
    viewport()->setMouseTracking(true);
    // The paint event covers its region from the image, so Qt need not erase the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(8);
    verticalScrollBar()->setSingleStep(8);
}

TScrollBox::~TScrollBox() {
    std::vector<TControl*> children;
    // The box owns its children. The list is emptied first and each parent link cut before the
    // delete, so a child being destroyed cannot change the list being walked.
    children.swap(FControls);
    FCapture = nullptr;
    for (TControl* child : children) {
        child->FParent = nullptr;
        delete child;
    }
}

void TScrollBox::SetColor(TColor Value) {
    FColor = Value;
    Invalidate();
}

void TScrollBox::SetColorScheme(TColorScheme Value) {
    FColorScheme = Value;
    Invalidate();
}

int TScrollBox::IndexOf(const TControl* Control) const {
    const auto it = std::find(FControls.begin(), FControls.end(), Control);
    return it == FControls.end() ? -1 : static_cast<int>(it - FControls.begin());
}

void TScrollBox::InsertControl(TControl* Control) {
    if (!Control || Control->FParent == this)
        return;
    // A control is in one box at a time, so it leaves the old one first.
    if (Control->FParent)
        Control->FParent->RemoveControl(Control);
    FControls.push_back(Control);
    Control->FParent = this;
    Control->Invalidate();
    // The empty reach stands for a control that was not here before, so the extent can only grow
    // or stay.
    ChildChanged({}, ReachOf(*Control));
}

void TScrollBox::RemoveControl(TControl* Control) {
    const int index = IndexOf(Control);
    if (index < 0)
        return;
    // Invalidated and measured while it is still a child, before the link to the box is cut.
    Control->Invalidate();
    const TReach Before = ReachOf(*Control);
    FControls.erase(FControls.begin() + index);
    Control->FParent = nullptr;
    // Otherwise later mouse events would still go to a control that has left.
    if (FCapture == Control)
        FCapture = nullptr;
    if (FPaintingControl == Control)
        FPaintingControl = nullptr;
    ChildChanged(Before, {});
}

void TScrollBox::RemoveControls(const QSet<const TControl*>& Leaving) {
    const auto Left = [&](TControl* Control) {
        if (!Leaving.contains(Control))
            return false;
        Control->Invalidate();
        Control->FParent = nullptr;
        if (FCapture == Control)
            FCapture = nullptr;
        if (FPaintingControl == Control)
            FPaintingControl = nullptr;
        return true;
    };
    // The whole group goes in one pass, with one recount of the extent and one update of the
    // scroll ranges instead of one for each child.
    if (std::erase_if(FControls, Left) > 0)
        ChildChanged();
}

void TScrollBox::SetChildOrder(TControl* Control, int Order) {
    const int index = IndexOf(Control);
    if (index < 0)
        return;
    // The last child is painted last and so lies on top. Moving A to 2 in A, B, C gives B, C, A;
    // too large an order means the top.
    Order = std::clamp(Order, 0, ControlCount() - 1);
    if (Order == index)
        return;
    FControls.erase(FControls.begin() + index);
    FControls.insert(FControls.begin() + Order, Control);
    Control->Invalidate();
}

TControl* TScrollBox::ControlAtPos(const TPoint& P) const {
    // Searched from the end, as the child painted last is the one seen on top.
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* control = *it;
        if (control->Visible() && control->HasArea() && control->BoundsRect().Contains(P))
            return control;
    }
    return nullptr;
}

void TScrollBox::ScrollTo(int X, int Y) {
    FHorzScrollBar.SetPosition(X);
    FVertScrollBar.SetPosition(Y);
}

void TScrollBox::ScrollInView(const TControl* Control) {
    if (!Control || Control->Parent() != this)
        return;
    const TRect R = Control->BoundsRect();
    // The bounds are relative to the window, so the distance is added to the present position.
    FHorzScrollBar.SetPosition(FHorzScrollBar.Position() +
                               ScrollIntoView(R.Left, R.Right, ClientWidth()));
    FVertScrollBar.SetPosition(FVertScrollBar.Position() +
                               ScrollIntoView(R.Top, R.Bottom, ClientHeight()));
}

int TScrollBox::ClientWidth() const {
    return viewport()->width();
}

int TScrollBox::ClientHeight() const {
    return viewport()->height();
}

TPoint TScrollBox::ClientToScreen(const TPoint& P) const {
    return TPoint::FromQPoint(viewport()->mapToGlobal(P.ToQPoint()));
}

TPoint TScrollBox::ScreenToClient(const TPoint& P) const {
    return TPoint::FromQPoint(viewport()->mapFromGlobal(P.ToQPoint()));
}

TCanvas* TScrollBox::Canvas() const {
    return FCanvas.get();
}

void TScrollBox::Invalidate() {
    Invalidate(ClientRect(), true);
}

void TScrollBox::Invalidate(const TRect& R, bool Erase) {
    // Comes first, since after a change of size it replaces the queue with the whole client area.
    EnsureImage();
    const QRect r = R.ToQRect() & ClientRect().ToQRect();
    if (r.isEmpty())
        return;
    FQueued += r;
    // An erased area is also a queued one. Without Erase the old pixels stay beneath what the
    // children paint.
    if (Erase)
        FQueuedErase += r;
    PostUpdate();
}

void TScrollBox::Update() {
    // A paint routine that asks for pending painting is already part of it.
    if (FUpdating)
        return;
    EnsureImage();
    const QRegion region = FQueued & ClientRect().ToQRect();
    const QRegion erase = FQueuedErase & region;
    // Emptied before painting starts, so an area a paint routine invalidates waits for the next
    // update and is not lost.
    FQueued = QRegion();
    FQueuedErase = QRegion();
    if (region.isEmpty() || FImage.isNull())
        return;

    // Puts the painting state back on leaving, even when a paint routine throws.
    struct TUpdating {
        TScrollBox& Box;
        explicit TUpdating(TScrollBox& box) : Box(box) { Box.FUpdating = true; }
        ~TUpdating() {
            Box.FUpdating = false;
            Box.FPaintingControl = nullptr;
            Box.FPaintingClip = QRegion();
            Box.FPaintingRegion = QRegion();
        }
    } updating(*this);
    FPaintingRegion = region;

    if (!erase.isEmpty()) {
        // The block ends this painter before the children paint, since an image takes only one
        // active painter at a time.
        QPainter painter(&FImage);
        const QColor color = ColorToQColor(FColor, FColorScheme);
        for (const QRect& r : erase)
            painter.fillRect(r, color);
    }
    // Indexes, not iterators: a paint routine may add or remove children.
    for (size_t i = 0; i < FControls.size(); ++i) {
        TControl* control = FControls[i];
        if (!control->Visible() || !control->HasArea())
            continue;
        // A control may draw outside its own area (a box its links): it is painted wherever
        // its drawing meets the region, with its own canvas clipped to its part of it.
        if (!region.intersects(control->DrawingArea().ToQRect()))
            continue;
        // CanvasClip reads these two to limit the child's own canvas, so they are set before its
        // Paint.
        FPaintingControl = control;
        FPaintingClip = region & control->BoundsRect().ToQRect();
        control->Paint();
    }
    // Asks Qt to copy the fresh part of the image to the window.
    viewport()->update(region);
}

void TScrollBox::Repaint() {
    Invalidate();
    // Paints into the image at once instead of waiting for the posted event. Within an update it
    // returns early and the area stays queued.
    Update();
}

void TScrollBox::ConfineMouse(const TRect& Area) {
    FConfinement = Area;
}

TPoint TScrollBox::Confined(const TPoint& P) const {
    if (!FConfinement || FConfinement->IsEmpty())
        return P;
    // Right and Bottom are exclusive: with an area from 10 to 50, an x of 80 becomes 49.
    return {std::clamp(P.x, FConfinement->Left, FConfinement->Right - 1),
            std::clamp(P.y, FConfinement->Top, FConfinement->Bottom - 1)};
}

void TScrollBox::SimulateMouse(TMouseAction Action, TMouseButton Button, TShiftState Shift,
                               const TPoint& P) {
    QEvent::Type type = QEvent::MouseMove;
    if (Action == maDown)
        type = (Shift & ssDouble) ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress;
    else if (Action == maUp)
        type = QEvent::MouseButtonRelease;
    Qt::MouseButtons buttons;
    if (Shift & ssLeft)
        buttons |= Qt::LeftButton;
    if (Shift & ssRight)
        buttons |= Qt::RightButton;
    if (Shift & ssMiddle)
        buttons |= Qt::MiddleButton;
    Qt::KeyboardModifiers modifiers;
    if (Shift & ssShift)
        modifiers |= Qt::ShiftModifier;
    if (Shift & ssCtrl)
        modifiers |= Qt::ControlModifier;
    if (Shift & ssAlt)
        modifiers |= Qt::AltModifier;
    const QPointF local(P.x, P.y);
    // A move names no button of its own, as with Qt's real events; the held ones are in the
    // buttons argument.
    QMouseEvent event(type, local, viewport()->mapToGlobal(local),
                      Action == maMove ? Qt::NoButton : QtButton(Button), buttons, modifiers);
    // Sent through the viewport, so it takes the path of real input, capture and confinement
    // included, and is handled before this returns.
    QCoreApplication::sendEvent(viewport(), &event);
}

bool TScrollBox::viewportEvent(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::Paint: {
        // Children are not painted here: the image is shown as it stands, and queued areas follow
        // with the posted update.
        EnsureImage();
        QPainter painter(viewport());
        const QRegion region = static_cast<QPaintEvent*>(Event)->region();
        painter.setClipRegion(region);
        // The image is null when the viewport has no size.
        if (FImage.isNull())
            painter.fillRect(region.boundingRect(), ColorToQColor(FColor, FColorScheme));
        else
            painter.drawImage(QPoint(0, 0), FImage);
        return true;
    }
    case QEvent::Resize:
        EnsureImage();
        UpdateScrollRanges();
        return QAbstractScrollArea::viewportEvent(Event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        MouseEvent(static_cast<QMouseEvent*>(Event));
        return true;
    default:
        return QAbstractScrollArea::viewportEvent(Event);
    }
}

void TScrollBox::MouseEvent(QMouseEvent* Event) {
    // Only the reported position is held inside the area; the pointer itself is not moved here.
    const TPoint p = Confined(TPoint::FromQPoint(Event->position().toPoint()));
    TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
    const QEvent::Type type = Event->type();

    if (type == QEvent::MouseMove) {
        // A captured control gets the moves even outside its bounds. The QPointer becomes null
        // should the control be deleted meanwhile.
        QPointer<TControl> target = FCaptureSelf ? nullptr : FCapture;
        if (!FCapture && !FCaptureSelf)
            target = ControlAtPos(p);
        const TCursor cursor = target ? target->Cursor() : crDefault;
        // Qt is told only about a change, not on each move.
        if (cursor != FShownCursor) {
            FShownCursor = cursor;
            if (cursor == crDefault)
                viewport()->unsetCursor();
            else
                viewport()->setCursor(Screen().Cursors(cursor));
        }
        // Positions are passed relative to the control: (45, 35) over a control at (40, 30)
        // arrives as (5, 5).
        if (target)
            target->MouseMove(shift, p.x - target->Left(), p.y - target->Top());
        else if (OnMouseMove)
            OnMouseMove(this, shift, p.x, p.y);
        return;
    }

    const std::optional<TMouseButton> button = ButtonOf(Event->button());
    if (!button)
        return;
    if (type == QEvent::MouseButtonRelease) {
        QPointer<TControl> target = FCapture;
        // The control under the mouse is looked up only when nothing holds the capture; the box
        // takes the release if there is none. The target is fixed here because the capture is
        // cleared below.
        const bool toSelf = FCaptureSelf || (!FCapture && !(target = ControlAtPos(p)));
        // The capture ends before the release is handled, as on the old platform.
        if (Event->buttons() == Qt::NoButton) {
            FCapture = nullptr;
            FCaptureSelf = false;
        }
        if (!toSelf && target)
            target->MouseUp(*button, shift, p.x - target->Left(), p.y - target->Top());
        else if (toSelf && OnMouseUp)
            OnMouseUp(this, *button, shift, p.x, p.y);
        return;
    }

    if (type == QEvent::MouseButtonDblClick)
        shift |= ssDouble;
    // A release that went elsewhere (to a pop-up menu opened by the press) leaves the
    // capture behind; a press with no other button held starts a new one.
    const bool alone = (Event->buttons() & ~Event->button()) == Qt::NoButton;
    if (alone || (!FCapture && !FCaptureSelf)) {
        // While another button is held the capture stays, so a second press goes to the same
        // control even if the mouse is over another.
        FCapture = ControlAtPos(p);
        FCaptureSelf = FCapture == nullptr;
    }
    if (FCaptureSelf) {
        if (OnMouseDown)
            OnMouseDown(this, *button, shift, p.x, p.y);
        return;
    }
    // The DblClick handler may delete the control; the pointer is then null and MouseDown is left
    // out.
    QPointer<TControl> target = FCapture;
    if (type == QEvent::MouseButtonDblClick)
        target->DblClick();
    if (target)
        target->MouseDown(*button, shift, p.x - target->Left(), p.y - target->Top());
}

void TScrollBox::scrollContentsBy(int DX, int DY) {
    // Scrolling down by 20 arrives as a DY of -20, and a child at top 100 moves to 80.
    for (TControl* control : FControls) {
        control->FLeft += DX;
        control->FTop += DY;
    }
    // Scrolling keeps every reach; the extent is counted again only in case it was counted
    // while the bar had moved and the children not yet.
    FExtentRight.reset();
    FExtentBottom.reset();
    // A second pass, so that a child asking for another's position finds all of them moved. It
    // goes by index because the call may change the list.
    for (size_t i = 0; i < FControls.size(); ++i)
        FControls[i]->ParentScrolled(DX, DY);

    // What was painted moves with the content; only the uncovered strips are painted anew.
    EnsureImage();
    const QRect client = ClientRect().ToQRect();
    if (!FImage.isNull()) {
        // Drawn from a copy, as source and target overlap in the same image.
        const QImage before = FImage.copy();
        QPainter painter(&FImage);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(DX, DY), before);
    }
    // Areas still waiting to be painted move along with the content they belong to.
    FQueued = FQueued.translated(DX, DY) & client;
    FQueuedErase = FQueuedErase.translated(DX, DY) & client;
    // In a client 100 high, a DY of -20 leaves the rows from 80 to 99 uncovered.
    const QRegion uncovered = QRegion(client) - QRegion(client.translated(DX, DY));
    for (const QRect& r : uncovered)
        Invalidate(TRect::FromQRect(r), true);
    viewport()->update();
}

void TScrollBox::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    EnsureImage();
    UpdateScrollRanges();
}

void TScrollBox::showEvent(QShowEvent* Event) {
    QAbstractScrollArea::showEvent(Event);
    Invalidate();
}

bool TScrollBox::event(QEvent* Event) {
    if (Event->type() == PaintQueueEvent) {
        // Cleared before painting, so an Invalidate from a paint routine can post the next event.
        FUpdatePosted = false;
        Update();
        return true;
    }
    return QAbstractScrollArea::event(Event);
}

TScrollBox::TReach TScrollBox::ReachOf(const TControl& Control) const {
    if (!Control.Visible() || !Control.HasArea())
        return {};
    // Adding the scroll position makes the reach independent of scrolling: left -50, width 80 and
    // a position of 100 give 130.
    return {Control.Left() + Control.Width() + horizontalScrollBar()->value(),
            Control.Top() + Control.Height() + verticalScrollBar()->value()};
}

void TScrollBox::ChildChanged() {
    // Nothing is known of what changed, so the extent is dropped and counted again when next
    // needed.
    FExtentRight.reset();
    FExtentBottom.reset();
    UpdateScrollRanges();
}

namespace {

// The extent after one child moved from Before to After: it grows at once; it stays while
// another child may still hold it; it is unknown when the child that held it went inwards.
void Follow(std::optional<int>& Extent, int Before, int After) {
    if (!Extent)
        return;
    // With an extent of 300, a child going from 200 to 350 makes it 350, one from 200 to 250
    // leaves it, and one from 300 to 250 makes it unknown.
    if (After >= *Extent)
        Extent = After;
    else if (Before >= *Extent)
        Extent.reset();
}

} // namespace

void TScrollBox::ChildChanged(TReach Before, TReach After) {
    Follow(FExtentRight, Before.Right, After.Right);
    Follow(FExtentBottom, Before.Bottom, After.Bottom);
    UpdateScrollRanges();
}

int TScrollBox::ChildrenExtent(Qt::Orientation Kind) const {
    std::optional<int>& known = Kind == Qt::Horizontal ? FExtentRight : FExtentBottom;
    if (known)
        return *known;
    // Starts at 0, so children wholly left of or above the origin do not count.
    int extent = 0;
    for (const TControl* control : FControls) {
        const TReach reach = ReachOf(*control);
        extent = std::max(extent, Kind == Qt::Horizontal ? reach.Right : reach.Bottom);
    }
    known = extent;
    return extent;
}

void TScrollBox::UpdateScrollRanges() {
    // Setting a range can show or hide a bar, which resizes the viewport and calls this again. The
    // inner call only asks the outer one for another pass; three passes at most keep two bars from
    // switching each other forever.
    if (FAdjustingRanges) {
        FRangesAgain = true;
        return;
    }
    FAdjustingRanges = true;
    // Showing or hiding one bar changes the client size that the other depends on.
    for (int pass = 0; pass < 3; ++pass) {
        FRangesAgain = false;
        const int width = ClientWidth();
        const int height = ClientHeight();
        horizontalScrollBar()->setPageStep(std::max(1, width));
        verticalScrollBar()->setPageStep(std::max(1, height));
        // A Range of 500 in a window 200 wide scrolls from 0 to 300.
        horizontalScrollBar()->setRange(0, std::max(0, FHorzScrollBar.Range() - width));
        verticalScrollBar()->setRange(0, std::max(0, FVertScrollBar.Range() - height));
        if (!FRangesAgain)
            break;
    }
    FAdjustingRanges = false;
}

void TScrollBox::EnsureImage() {
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize logical = viewport()->size();
    // Rounded up so the last partial pixel is covered: 101 at a ratio of 1.5 takes 152.
    const QSize device(static_cast<int>(std::ceil(logical.width() * ratio)),
                       static_cast<int>(std::ceil(logical.height() * ratio)));
    // Usually ends here, so it can be called ahead of each use of the image.
    if (FImage.size() == device && FImage.devicePixelRatio() == ratio)
        return;
    FImage = QImage(device, QImage::Format_RGB32);
    FImage.setDevicePixelRatio(ratio);
    FImage.fill(ColorToQColor(FColor, FColorScheme));
    const QRect client(QPoint(0, 0), logical);
    // A new image holds none of the children's drawing, so the whole client replaces whatever was
    // queued.
    FQueued = client;
    FQueuedErase = client;
    if (!client.isEmpty())
        PostUpdate();
}

void TScrollBox::PostUpdate() {
    // Many invalidations before the next turn of the event loop share one update.
    if (FUpdatePosted)
        return;
    FUpdatePosted = true;
    QCoreApplication::postEvent(this, new QEvent(PaintQueueEvent));
}

QRegion TScrollBox::CanvasClip(const TControl* Control) const {
    const QRect client = ClientRect().ToQRect();
    // No control means the box's own canvas. During an update drawing stays in the region being
    // painted, as only that part was queued and will be shown.
    if (!Control)
        return FUpdating ? QRegion(client) & FPaintingRegion : QRegion(client);
    if (IsBeingPainted(Control))
        return FPaintingClip;
    const QRegion bounds(Control->BoundsRect().ToQRect() & client);
    // A control drawing on another's canvas during an update (a box its links on the
    // surface) stays inside the region too.
    return FUpdating ? bounds & FPaintingRegion : bounds;
}

void TScrollBox::ShowRect(const TRect& R) {
    const QRect r = R.ToQRect() & ClientRect().ToQRect();
    // Only copies the image to the window again; nothing is queued for the children to paint.
    if (!r.isEmpty())
        viewport()->update(r);
}

} // namespace platform
