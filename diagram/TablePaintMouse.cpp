#include "diagram/LinkGeometry.h"
#include "diagram/LinkPaint.h"
#include "diagram/MapHost.h"
#include "diagram/TablePaint.h"
#include "platform/Canvas.h"
#include "platform/Cursors.h"
#include "platform/ScrollBox.h"

using platform::TMouseButton;
using platform::TPoint;
using platform::TRect;
using platform::TShiftState;

namespace {

constexpr TShiftState LeftAlone = platform::ssLeft;
constexpr TShiftState ShiftLeft = platform::ssShift | platform::ssLeft;
constexpr TShiftState CtrlLeft = platform::ssCtrl | platform::ssLeft;

// How far right and down past the scroll box's client area the pointer may go while a
// box is dragged.
constexpr int ConfinementSlack = 3;

bool IsSelectingPress(TMouseButton Button, TShiftState Shift) {
    return Button == platform::mbLeft &&
           (Shift == LeftAlone || Shift == ShiftLeft || Shift == CtrlLeft);
}

bool IsMenuPress(TMouseButton Button, TShiftState Shift) {
    using namespace platform;
    return Button == mbRight &&
           (Shift == ssRight || Shift == (ssShift | ssRight) || Shift == (ssCtrl | ssRight));
}

// The segment from A to B as the rectangle it covers, in client coordinates, grown by one
// pixel so that nothing of the line is left at its edges.
TRect SegmentArea(const TMapHost& Host, const TPoint& A, const TPoint& B) {
    TRect R{A.x, A.y, B.x, B.y};
    NormalizeRect(R);
    return R.Inflated(1, 1).Translated(-Host.HorzScrollPosition(), -Host.VertScrollPosition());
}

} // namespace

TPoint TTablePaint::SurfacePoint(int X, int Y) const {
    return {GetLeft() + X + FHost.HorzScrollPosition(), GetTop() + Y + FHost.VertScrollPosition()};
}

void TTablePaint::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    FLinkHit = nullptr;
    // A press on the selected link's line where it crosses the box goes to the link.
    if (FHost.SelectedLink() && Shift != CtrlLeft && Shift != ShiftLeft) {
        const TPoint P = SurfacePoint(X, Y);
        FLinkHit = FHost.FindLinkAt(P);
        FHost.SetHitSegment(-1);
        if (FLinkHit) {
            FHost.MainPaintBoxMouseDown(FHost.MainWindow(), Button, Shift, P.x, P.y);
            return;
        }
    }
    if (IsSelectingPress(Button, Shift)) {
        // A leader's press reaches the other selected boxes with the leader already set:
        // they only start their drag.
        if (!FHost.DragLeader()) {
            if (Shift != LeftAlone) {
                FHost.ToggleSelected(this);
                Repaint();
                FHost.UpdateCommands();
                if (!FHost.Selection().isEmpty())
                    FHost.DeselectLink();
                return;
            }
            // A box already selected keeps the selection, so that the group can be dragged.
            if (!FHost.IsSelected(this))
                FHost.SelectAlone(this);
            FHost.UpdateCommands();
        }
        StartDrag(Button, Shift, X, Y);
    } else if (IsMenuPress(Button, Shift)) {
        const TPoint P = SurfacePoint(X, Y);
        FHost.MainPaintBoxMouseDown(FHost.MainWindow(), Button, Shift, P.x, P.y);
    }
}

void TTablePaint::StartDrag(TMouseButton Button, TShiftState Shift, int X, int Y) {
    BringToFront();
    FDragLeft = GetLeft();
    FDragTop = GetTop();
    FDragX = X;
    FDragY = Y;
    platform::TScrollBox* Map = Parent();
    if (Map)
        Map->ConfineMouse(
            {0, 0, Map->ClientWidth() + ConfinementSlack, Map->ClientHeight() + ConfinementSlack});
    // The lines as they are drawn now: the press may yet put their ends on the grid.
    QueueLinkLines();
    FLinksShown = false;
    for (TLinkPaint* Link : OwnLinks())
        Link->Hide();
    UpdateLinkPoints();
    if (!FHost.DragLeader())
        FHost.SetDragLeader(this);
    FDragging = false;
    const bool Leader = FHost.DragLeader() == this;
    if (Leader && !FHost.Selection().isEmpty())
        FHost.DeselectLink();
    if (Leader) {
        const QList<TTablePaint*> Selected = FHost.Selection();
        for (TTablePaint* Box : Selected)
            if (Box != this)
                Box->MouseDown(Button, Shift, X, Y);
    }
    const bool Group = FHost.SelectionCount() > 1;
    if (Group)
        FPaintEnabled = false;
    if (Leader) {
        FHost.ClearRepaintList();
        FHost.CollectRepaintLinks(
            {GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()});
        const QList<TTablePaint*> Selected = FHost.Selection();
        for (TTablePaint* Box : Selected)
            for (TLinkPaint* Link : Box->OwnLinks())
                FHost.CollectRepaintLinks(Link->LinkBounds().Translated(
                    -FHost.HorzScrollPosition(), -FHost.VertScrollPosition()));
        for (TTablePaint* Box : Selected) {
            Box->QueueLinkLines();
            // The boxes of a group give way to their outlines, this one too, though the link's
            // deselection above may have painted it before it stopped drawing itself.
            if (Group)
                Box->Invalidate();
        }
        // The erased lines are painted before the outline is drawn over them, so that the
        // outline stays the only feedback on the surface.
        if (Map)
            Map->Update();
        for (TTablePaint* Box : Selected)
            Box->Paint();
        if (Group)
            FHost.MainPaintBoxMouseDown(this, Button, Shift, X, Y);
    }
    FDragging = true;
}

void TTablePaint::QueueLinkLines() const {
    platform::TScrollBox* Map = Parent();
    if (!Map)
        return;
    const bool Alone = FHost.SelectionCount() == 1;
    const auto Queue = [&](const TLinkPaint* Link, const TPoint& A, const TPoint& B) {
        const TRect Bounds = Link->LinkBounds();
        Map->Invalidate(
            Alone ? SegmentArea(FHost, A, B)
                  : SegmentArea(FHost, {Bounds.Left, Bounds.Top}, {Bounds.Right, Bounds.Bottom}),
            true);
    };
    for (const TLinkPaint* Link : FLinksAsDependent)
        Queue(Link, Link->Start(), Link->NodeCount() > 0 ? Link->Nodes().front() : Link->End());
    for (const TLinkPaint* Link : FLinksAsMaster)
        Queue(Link, Link->NodeCount() > 0 ? Link->Nodes().back() : Link->Start(), Link->End());
}

void TTablePaint::MarkMapChanged() {
    if (!FHost.MapChanged()) {
        FHost.SetMapChanged(true);
        FHost.UpdateCommands();
    }
}

void TTablePaint::ClampToSurface(int& X, int& Y) const {
    const int H = FHost.HorzScrollPosition();
    const int V = FHost.VertScrollPosition();
    if (GetLeft() + H + (X - FDragX) < 0)
        X = FDragX - GetLeft() - H;
    if (GetTop() + V + (Y - FDragY) < 0)
        Y = FDragY - GetTop() - V;
    if (GetLeft() + H + (X - FDragX) + GetWidth() > FHost.SurfaceWidth())
        X = FDragX - GetLeft() - GetWidth() + FHost.SurfaceWidth() - H;
    if (GetTop() + V + (Y - FDragY) + GetHeight() > FHost.SurfaceHeight())
        Y = FDragY - GetTop() - GetHeight() + FHost.SurfaceHeight() - V;
}

void TTablePaint::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (FLinkHit) {
        const TPoint P = SurfacePoint(X, Y);
        FHost.MainPaintBoxMouseMove(FHost.MainWindow(), Shift, P.x, P.y);
        return;
    }
    if (FHost.DragLeader() == this && FHost.SelectionCount() > 1) {
        FHost.MainPaintBoxMouseMove(this, Shift, X, Y);
        MarkMapChanged();
        return;
    }
    if (!FDragging) {
        const TPoint P = SurfacePoint(X, Y);
        FHost.MainPaintBoxMouseMove(this, Shift, P.x, P.y);
        return;
    }
    // Even a move that brings the box back to its place changes the map.
    MarkMapChanged();
    platform::Screen().SetCursor(platform::crCrossHair);
    ClampToSurface(X, Y);
    const bool Alone = FHost.SelectionCount() == 1;
    if (!FLinksShown) {
        // The first move: the outline drawn at the press is erased, and the links drawn
        // inverted where they are, to be moved by the outline from now on.
        FLinksShown = true;
        if (Alone)
            for (TLinkPaint* Link : OwnLinks())
                Link->Show();
        SetLeft(FDragLeft);
        SetTop(FDragTop);
        Paint();
        if (Alone) {
            platform::TCanvas& S = FHost.SurfaceCanvas();
            S.Pen.Mode = platform::pmNot;
            for (TLinkPaint* Link : OwnLinks())
                Link->Paint();
            S.Pen.Mode = platform::pmCopy;
        }
    } else {
        Paint();
    }
    SetBounds(GetLeft() + X - FDragX, GetTop() + Y - FDragY, GetWidth(), GetHeight());
    FDragX = X;
    FDragY = Y;
    FDragLeft = GetLeft();
    FDragTop = GetTop();
}

void TTablePaint::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (FLinkHit) {
        const TPoint P = SurfacePoint(X, Y);
        FHost.MainPaintBoxMouseUp(FHost.MainWindow(), Button, Shift, P.x, P.y);
        return;
    }
    if (FHost.DragLeader() == this && FHost.SelectionCount() > 1) {
        FHost.MainPaintBoxMouseUp(this, Button, Shift, X, Y);
        return;
    }
    if (Button == platform::mbLeft && FDragging) {
        DropAlone(Button, Shift, X, Y);
        return;
    }
    FHost.MainPaintBoxMouseUp(this, Button, Shift, X, Y);
}

void TTablePaint::DropAlone(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const int H = FHost.HorzScrollPosition();
    const int V = FHost.VertScrollPosition();
    SetLeft(FDragLeft);
    SetTop(FDragTop);
    FDragging = false;
    platform::TScrollBox* Map = Parent();
    if (Map)
        Map->ReleaseMouseConfinement();
    platform::Screen().SetCursor(platform::crDefault);
    FLinksShown = true;
    for (TLinkPaint* Link : OwnLinks())
        Link->Show();
    // Surface positions snap down to the grid.
    if (FHost.SnapToGridChecked()) {
        if (FHost.SnapStepX() > 0)
            FBoundsLeft = (H + FBoundsLeft) / FHost.SnapStepX() * FHost.SnapStepX() - H;
        if (FHost.SnapStepY() > 0)
            FBoundsTop = (V + FBoundsTop) / FHost.SnapStepY() * FHost.SnapStepY() - V;
    }
    // The getters give the control's own position again, unchanged since the press.
    const bool Moved = GetLeft() != FBoundsLeft || GetTop() != FBoundsTop;
    SetBounds(FBoundsLeft, FBoundsTop, GetWidth(), GetHeight());
    const bool Leader = FHost.DragLeader() == this;
    const QList<TTablePaint*> Selected = FHost.Selection();
    if (Leader)
        for (TTablePaint* Box : Selected)
            if (Box != this)
                Box->MouseUp(Button, Shift, X, Y);
    if (FHost.SelectionCount() > 1)
        UpdateLinkPoints();
    // Where the box did not move, its outline still stands on it.
    if (!Moved)
        Invalidate();
    if (Leader) {
        // The links as they now stand replace their inverted lines, painted in stacking
        // order like the rest of the map.
        for (TTablePaint* Box : Selected)
            for (TLinkPaint* Link : Box->OwnLinks())
                Link->QueueRepaint();
        if (Map)
            Map->Update();
        FHost.SetDragLeader(nullptr);
    }
}
