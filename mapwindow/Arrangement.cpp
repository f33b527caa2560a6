#include "mapwindow/Arrangement.h"

#include "app/Map_Form.h"
#include "diagram/LinkPaint.h"
#include "diagram/MapMetrics.h"
#include "diagram/TablePaint.h"
#include "mapwindow/MapState.h"
#include "mapwindow/MouseWork.h"
#include "mapwindow/NodeDrag.h"
#include "platform/Cursors.h"
#include "platform/MessageDlg.h"
#include "platform/PaintBox.h"
#include "platform/ScrollBox.h"

#include <QAction>
#include <QSet>

TArrangement::TArrangement(TMapForm& Form) : FForm(Form) {}

void TArrangement::BringToFront() {
    platform::Screen().SetCursor(platform::crHourGlass);
    for (TTablePaint* Box : FForm.MapState().Selection())
        Box->BringToFront();
    platform::Screen().SetCursor(platform::crDefault);
}

void TArrangement::SendToBack() {
    platform::Screen().SetCursor(platform::crHourGlass);
    for (TTablePaint* Box : FForm.MapState().Selection())
        Box->SendToBack();
    FForm.MainPaintBox->SendToBack();
    platform::Screen().SetCursor(platform::crDefault);
}

// A link between two deleted boxes is freed with the first of them, which also takes it out
// of the other's list. The boxes and their links leave the map in one pass over it, not one
// each; nothing selected or hit refers to them afterwards.
void TArrangement::DeleteSelection() {
    if (platform::MessageDlg(QStringLiteral("Delete Table(s) ?"), platform::mtConfirmation,
                             platform::mbYesNo) != platform::mrYes)
        return;
    platform::Screen().SetCursor(platform::crHourGlass);
    TMapState& State = FForm.MapState();
    const QList<TTablePaint*> Deleted = State.Selection();
    State.ClearSelection();
    QSet<const platform::TControl*> Leaving;
    for (TTablePaint* Box : Deleted) {
        Leaving.insert(Box);
        for (const QList<TLinkPaint*>* Links : {&Box->LinksAsDependent(), &Box->LinksAsMaster()})
            for (const TLinkPaint* Link : *Links) {
                Leaving.insert(Link);
                State.ForgetLink(Link);
            }
        State.ForgetBox(Box);
    }
    // The mouse work's lists of links would hold freed ones; a drag the delete cut into ends.
    FForm.MouseWork().ForgetElements();
    FForm.PaintScrollBox->RemoveControls(Leaving);
    for (TTablePaint* Box : Deleted) {
        Box->FreeLinks();
        delete Box;
    }
    FForm.SetMapChanged(true);
    FForm.UpdateCommands();
    FForm.PaintScrollBox->Repaint();
}

// Each box is queued rather than painted at once: one pass over the map then draws them all.
void TArrangement::SelectAll() {
    platform::Screen().SetCursor(platform::crHourGlass);
    TMapState& State = FForm.MapState();
    State.SelectAll();
    for (TTablePaint* Box : State.Selection())
        Box->Invalidate();
    FForm.PaintScrollBox->Update();
    FForm.UpdateCommands();
}

void TArrangement::PrepareNodeChange(int Margin) {
    TMapState& State = FForm.MapState();
    TLinkPaint* Link = State.Hit().Link;
    if (!State.Changed()) {
        FForm.SetMapChanged(true);
        FForm.UpdateCommands();
    }
    platform::TScrollBox& Map = *FForm.PaintScrollBox;
    const platform::TRect Area =
        Link->LinkBounds()
            .Inflated(Margin, Margin)
            .Translated(-Map.HorzScrollBar().Position(), -Map.VertScrollBar().Position());
    Map.Invalidate(Area, true);
    QList<TLinkPaint*> Near;
    FForm.CollectLinksInRect(Area, Near);
    Link->SetVisible(false);
    for (TLinkPaint* Other : Near)
        if (Other != Link)
            Other->Paint();
    Link->SetVisible(true);
}

void TArrangement::FinishNodeChange() {
    FForm.RefreshAllLinks1Click();
    FForm.MapState().Hit().Link->Paint();
}

// The hit point itself is left as the right click found it: a second node added from the
// same click lands where the first did, not a snap step further on.
void TArrangement::AddNode() {
    TMapState& State = FForm.MapState();
    if (!State.Hit().Link)
        return;
    PrepareNodeChange(2);
    const TLinkHit& Hit = State.Hit();
    QPoint P = Hit.Point;
    if (FForm.SnapToGrid->isChecked()) {
        const int K = NodeSnapOffset(ZoomFactor);
        P.setX(RoundUpToMultiple(P.x(), State.SnapX()) + K);
        P.setY(RoundUpToMultiple(P.y(), Round(State.SnapY() * 0.5)) + K);
    }
    Hit.Link->InsertNode(Hit.Segment, P.x(), P.y());
    FinishNodeChange();
}

// The removed node's index would name its neighbour now, so no node stays hit.
void TArrangement::DeleteNode() {
    TMapState& State = FForm.MapState();
    if (!State.Hit().Link)
        return;
    PrepareNodeChange(5);
    TLinkHit Hit = State.Hit();
    Hit.Link->DeleteNode(Hit.Node);
    Hit.Node = -1;
    State.SetHit(Hit);
    FinishNodeChange();
}

void TArrangement::NodeMenuPopup() {
    FForm.DeleteNode1->setEnabled(FForm.MapState().Hit().Node != -1);
    FForm.AddNode1->setEnabled(true);
}

void TArrangement::ToggleViewOption(QAction* Item) {
    platform::Screen().SetCursor(platform::crHourGlass);
    FForm.SetMapChanged(true);
    Item->setChecked(!Item->isChecked());
    FForm.UpdateCommands();
    FForm.PaintScrollBox->Repaint();
}
