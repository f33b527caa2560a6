#pragma once

#include "mapwindow/DragState.h"
#include "platform/CanvasTypes.h"
#include "platform/ScrollBoxMouse.h"

#include <QList>
#include <memory>

class QObject;
class TContextMenus;
class TGroupDrag;
class TLinkPaint;
class TLinkSelection;
class TMapForm;
class TNodeDrag;
class TRubberBand;
class TTablePaint;

// The mouse on the map surface: a rubber band selects boxes, a press selects a link and a
// second press on one of its nodes drags it, a group of selected boxes is dragged by the box
// that leads it, right clicks open the context menus, and the status bar follows the mouse.
// A press on a box goes to the box first (diagram/), which passes link hits, group drags and
// right clicks on here: with the main window as sender and surface coordinates, or as the
// sender itself, in its own coordinates, when it leads a group drag.
//
// The map itself is only ever painted through the scroll box (queued, then updated), so that
// boxes and links keep their stacking order; drag feedback alone is drawn straight onto the
// surface, inverted, and drawing it again restores every pixel. After any drag ends the
// surface is what a full repaint of the map gives.
class TMouseWork {
public:
    explicit TMouseWork(TMapForm& Form);
    ~TMouseWork();

    void MouseDown(QObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift,
                   int X, int Y);
    void MouseMove(QObject* Sender, platform::TShiftState Shift, int X, int Y);
    void MouseUp(QObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                 int Y);

    // Empties the selection, repainting each box that leaves it.
    void ClearSelection();
    // Box alone is selected.
    void SelectAlone(TTablePaint* Box);
    void DeselectLink();
    void CollectMovingLinks();
    void MoveLinkNodes(int DX, int DY);
    void CollectLinksInRect(const platform::TRect& Rect, QList<TLinkPaint*>& List) const;
    // The links a group drop repaints, collected by the leader at its press.
    QList<TLinkPaint*>& RepaintList();

    // A rubber band, node drag or group drag is in progress.
    bool Dragging() const { return FDrag.Dragging; }
    bool DraggingNode() const;
    bool GroupMoved() const;
    const TDragState& Drag() const { return FDrag; }
    // The map's elements are being freed: nothing of them may be kept.
    void ForgetElements();

private:
    // The leader of a group drag of two boxes or more, or nullptr.
    TTablePaint* GroupLeader(QObject* Sender) const;
    bool NodeDragged() const;
    void LeftPress(const platform::TPoint& P);
    void ShowCoordinates(int X, int Y) const;

    TMapForm& FForm;
    TDragState FDrag;
    std::unique_ptr<TLinkSelection> FLinks;
    std::unique_ptr<TRubberBand> FBand;
    std::unique_ptr<TGroupDrag> FGroup;
    std::unique_ptr<TNodeDrag> FNode;
    std::unique_ptr<TContextMenus> FMenus;
};
