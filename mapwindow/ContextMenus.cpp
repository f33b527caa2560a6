#include "mapwindow/ContextMenus.h"

#include "app/Map_Form.h"
#include "mapwindow/LinkSelection.h"
#include "mapwindow/MapState.h"
#include "platform/Cursors.h"
#include "platform/PaintBox.h"

#include <QMenu>

using platform::TPoint;

TContextMenus::TContextMenus(TMapForm& Form, TLinkSelection& Links) : FForm(Form), FLinks(Links) {}

void TContextMenus::RightPress(const TPoint& P) {
    platform::TScreen& Screen = platform::Screen();
    Screen.SetCursor(platform::crHourGlass);
    TMapState& State = FForm.MapState();
    // The node under the mouse of the link hit before, else whatever link lies there.
    if (FLinks.HitNodeAt(P) == -1) {
        TLinkHit Hit = State.Hit();
        Hit.Link = nullptr;
        State.SetHit(Hit);
    }
    if (!State.Hit().Link)
        FLinks.HitTest(P);
    FLinks.HitNodeAt(P);
    const QPoint At = FForm.MainPaintBox->ClientToScreen(P).ToQPoint();
    if (TLinkPaint* Link = State.Hit().Link) {
        FForm.ClearSelection();
        FLinks.Select(Link);
        Screen.SetCursor(platform::crDefault);
        // Its items act on the link, segment, point and node hit.
        FForm.NodePopupMenu->popup(At);
        return;
    }
    // The selection stays, and the menu's commands are enabled for it.
    FForm.UpdateCommands();
    FForm.TablePopupMenu->popup(At);
    Screen.SetCursor(platform::crDefault);
}
