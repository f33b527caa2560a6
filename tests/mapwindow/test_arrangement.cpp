#include "ArrangedMap.h"
#include "diagram/MapMetrics.h"
#include "diagram/Pixels.h"
#include "platform/PaintBox.h"

#include <QMenu>
#include <QToolButton>

using engine::rintDEPENDENT;
using engine::rintMASTER;
using platform::TPoint;

namespace {

class ArrangementTest : public ArrangedMapTest {};

// D depends on M through R; the link is bent by two nodes into a run across, one down and
// one across, so that its middle lies in open surface.
class LinkedPairTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        TMapForm& F = Form();
        M = Linked("M.DB", {Constraint("R", rintMASTER, "D.DB", {1})}, 480, 320);
        D = Linked("D.DB", {Constraint("R", rintDEPENDENT, "M.DB", {2})}, 16, 40);
        F.Links().CreateAllLinks();
        ASSERT_EQ(Links().size(), 1u);
        Link = Links().front();
        Top = Link->Start().y;
        Link->InsertNode(-1, Middle, Top);
        Link->InsertNode(-1, Middle, Link->End().y);
        F.SetMapChanged(false);
    }
    // Nothing of the link's middle run, down from its first node, is drawn in Colour (black
    // for a link not selected).
    bool MiddleBlank(const QImage& Image, platform::TColor Colour = platform::clBlack) const {
        return InkBounds(Image, QRect(Middle - 2, Top + 20, 3, 80), Colour).isNull();
    }

    static constexpr int Middle = 320;
    int Top = 0; // where the middle run starts
    TTablePaint* M = nullptr;
    TTablePaint* D = nullptr;
    TLinkPaint* Link = nullptr;
};

} // namespace

// With A then B selected, Bring to Front puts B on top and A just under it, Send to Back puts
// B lowest and A over it, and the surface stays under every box. The map is not marked
// changed.
TEST_F(ArrangementTest, TheSelectedBoxesMoveInSelectionOrder) {
    TMapForm& F = Form();
    TTablePaint* X = AddBox(F, "X", 0, 0);
    TTablePaint* B = AddBox(F, "B", 40, 40);
    TTablePaint* A = AddBox(F, "A", 80, 80);
    TTablePaint* Y = AddBox(F, "Y", 120, 120);
    Select({A, B});
    F.SetMapChanged(false);

    F.BringToFront1Click();
    EXPECT_EQ(Boxes(), (QList<TTablePaint*>{X, Y, A, B}));
    EXPECT_EQ(F.PaintScrollBox->Controls(0), F.MainPaintBox);
    F.SendtoBack1Click();
    EXPECT_EQ(Boxes(), (QList<TTablePaint*>{B, A, X, Y}));
    EXPECT_EQ(F.PaintScrollBox->Controls(0), F.MainPaintBox);
    EXPECT_FALSE(F.MapState().Changed());
    EXPECT_EQ(F.MapState().Selection(), (QList<TTablePaint*>{A, B}));
}

// The box on top is the one drawn where two boxes overlap.
TEST_F(ArrangementTest, TheBoxBroughtToFrontIsDrawnOverTheOther) {
    TMapForm& F = Form();
    TTablePaint* Lower = AddBox(F, "LOWER", 40, 40);
    AddBox(F, "UPPER_WITH_A_LONG_TITLE", 64, 52);
    F.Links().CreateAllLinks();
    const QRect Overlap(64, 52, Lower->GetWidth() - 24, Lower->GetHeight() - 12);
    Select({Lower});
    const QImage Before = Painted();
    F.BringToFront1Click();
    EXPECT_FALSE(Differences(Before, Painted(), Overlap).isNull());
    F.SendtoBack1Click();
    EXPECT_TRUE(Differences(Before, Painted(), Overlap).isNull());
}

// Each command runs from its menu item, its pop-up twin and its tool button.
TEST_F(ArrangementTest, EveryItemAndButtonOfACommandRunsIt) {
    TMapForm& F = Form();
    TTablePaint* A = AddBox(F, "A", 0, 0);
    TTablePaint* B = AddBox(F, "B", 40, 40);
    Select({A});
    for (QAction* Item : {F.Bringtofront2, F.BringToFront1}) {
        F.SendtoBack1Click();
        Item->trigger();
        EXPECT_EQ(Boxes().back(), A) << Item->text().toStdString();
    }
    F.SendtoBack1Click();
    F.BringToFrontSpeedButton->click();
    EXPECT_EQ(Boxes().back(), A);
    for (QAction* Item : {F.Sendtoback2, F.SendtoBack1}) {
        F.BringToFront1Click();
        Item->trigger();
        EXPECT_EQ(Boxes().front(), A) << Item->text().toStdString();
    }
    F.BringToFront1Click();
    F.SentToBackSpeedButton->click();
    EXPECT_EQ(Boxes().front(), A);

    F.MapState().ClearSelection();
    for (QAction* Item : {F.Selectall1, F.SelectAll2}) {
        F.MapState().ClearSelection();
        Item->trigger();
        EXPECT_EQ(F.MapState().Selection(), Boxes()) << Item->text().toStdString();
    }
    // Answered No, Delete only asks.
    F.Delete2->trigger();
    F.Delete1->trigger();
    F.DeleteSpeedButton->click();
    EXPECT_EQ(Script.Messages().size(), 3u);
    EXPECT_EQ(Boxes(), (QList<TTablePaint*>{A, B}));
}

TEST_F(ArrangementTest, SelectAllTakesEveryBoxInStackingOrderAndLeavesTheLinkSelected) {
    TMapForm& F = Form();
    F.Selectall1Click();
    EXPECT_TRUE(F.MapState().Selection().isEmpty());
    EXPECT_FALSE(F.Bringtofront2->isEnabled());

    TTablePaint* M = Linked("M.DB", {Constraint("R", rintMASTER, "D.DB", {1})}, 400, 300);
    TTablePaint* D = Linked("D.DB", {Constraint("R", rintDEPENDENT, "M.DB", {2})}, 16, 40);
    TTablePaint* E = AddBox(F, "E", 200, 500);
    F.Links().CreateAllLinks();
    F.MapState().SetSelectedLink(Links().front());
    Select({E});
    F.SetMapChanged(false);
    F.Selectall1Click();
    EXPECT_EQ(F.MapState().Selection(), (QList<TTablePaint*>{M, D, E}));
    EXPECT_EQ(F.MapState().SelectedLink(), Links().front());
    EXPECT_FALSE(F.MapState().Changed());
    EXPECT_TRUE(F.Delete2->isEnabled());
    EXPECT_FALSE(F.Properties2->isEnabled()) << "three are selected";
}

TEST_F(LinkedPairTest, DeleteAsksFirstAndAnythingButYesKeepsTheMap) {
    TMapForm& F = Form();
    Select({D});
    for (platform::TModalResult Answer : {platform::mrNo, platform::mrCancel}) {
        Script.QueueMessageAnswer(Answer);
        F.Delete1Click();
        const platform::TShownMessage& Asked = Script.LastMessage();
        EXPECT_EQ(Asked.Text, "Delete Table(s) ?");
        EXPECT_EQ(Asked.Type, platform::mtConfirmation);
        EXPECT_EQ(Asked.Buttons, platform::mbYesNo);
        EXPECT_EQ(Boxes(), (QList<TTablePaint*>{M, D}));
        EXPECT_EQ(Links().size(), 1u);
        EXPECT_EQ(F.MapState().Selection(), QList<TTablePaint*>{D});
        EXPECT_FALSE(F.MapState().Changed());
    }
}

// The link goes with the deleted box: off the map, out of the other box's list, and off the
// screen; the link selection and the hit that held it are cleared, so the node commands
// find no link to act on.
TEST_F(LinkedPairTest, DeletingABoxTakesItsLinksWithItAndNothingRefersToThem) {
    TMapForm& F = Form();
    EXPECT_FALSE(MiddleBlank(Painted()));
    TMapState& State = F.MapState();
    State.SetSelectedLink(Link);
    State.SetHit({Link, 1, 0, {Middle, 200}});
    Select({D});
    Script.QueueMessageAnswer(platform::mrYes);
    F.Delete1Click();

    EXPECT_EQ(Boxes(), QList<TTablePaint*>{M});
    EXPECT_TRUE(Links().empty());
    EXPECT_TRUE(M->LinksAsMaster().isEmpty());
    EXPECT_TRUE(State.Selection().isEmpty());
    EXPECT_EQ(State.SelectedLink(), nullptr);
    EXPECT_EQ(State.Hit().Link, nullptr);
    EXPECT_EQ(State.Hit().Node, -1);
    EXPECT_TRUE(State.Changed());
    EXPECT_TRUE(F.SaveMap1->isEnabled());
    EXPECT_FALSE(F.Delete2->isEnabled());
    EXPECT_TRUE(MiddleBlank(Painted()));

    F.AddNode1Click();
    F.DeleteNode1Click();
    F.RefreshAllLinks1Click();
    EXPECT_TRUE(MiddleBlank(Painted()));
}

// A selected link that does not touch the deleted boxes stays selected.
TEST_F(LinkedPairTest, ALinkNotTouchingTheDeletedBoxesStaysSelectedAndHit) {
    TMapForm& F = Form();
    TTablePaint* Other = AddBox(F, "OTHER", 200, 560);
    F.MapState().SetSelectedLink(Link);
    F.MapState().SetHit({Link, 1, -1, {Middle, 200}});
    Select({Other});
    Script.QueueMessageAnswer(platform::mrYes);
    F.Delete1Click();
    EXPECT_EQ(Boxes(), (QList<TTablePaint*>{M, D}));
    EXPECT_EQ(F.MapState().SelectedLink(), Link);
    EXPECT_EQ(F.MapState().Hit().Link, Link);
    EXPECT_FALSE(MiddleBlank(Painted(), platform::clOlive));
}

// A link between two deleted boxes and a link of a box to itself are each freed once (the
// sanitizer build shows a second free); deleting every box leaves an empty map unchanged.
TEST_F(ArrangementTest, DeletingEveryBoxFreesEachLinkOnceAndLeavesNothingToSave) {
    TMapForm& F = Form();
    Linked("M.DB", {Constraint("R", rintMASTER, "D.DB", {1})}, 400, 300);
    Linked("D.DB",
           {Constraint("R", rintDEPENDENT, "M.DB", {2}),
            Constraint("S", rintDEPENDENT, "D.DB", {1}), Constraint("S", rintMASTER, "D.DB", {2})},
           16, 40);
    F.Links().CreateAllLinks();
    ASSERT_EQ(Links().size(), 2u);
    F.Selectall1Click();
    Script.QueueMessageAnswer(platform::mrYes);
    F.Delete1Click();
    EXPECT_EQ(F.PaintScrollBox->ControlCount(), 1) << "the surface alone";
    EXPECT_TRUE(Links().empty());
    EXPECT_FALSE(F.MapState().Changed());
    EXPECT_FALSE(F.SaveMap1->isEnabled());
    EXPECT_FALSE(F.FindTable1->isEnabled());
}

// A node added at the hit point (101, 101) is snapped to the grid while it snaps: x up to the
// snap step and y up to half of it, both moved by the zoom's offset.
TEST_F(LinkedPairTest, AddNodeSnapsTheHitPointAtEachZoom) {
    TMapForm& F = Form();
    struct TCase {
        QAction* Zoom;
        bool Snap;
        TPoint Node;
    };
    const TCase Cases[] = {
        {F.Zoom111, true, {108, 108}},
        {F.Zoom111, false, {101, 101}},
        {F.Zoom141, true, {106, 104}},
        {F.Zoom411, true, {105, 104}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Zoom->text().toStdString() + (Case.Snap ? " snapped" : " free"));
        Case.Zoom->trigger();
        if (F.SnapToGrid->isChecked() != Case.Snap)
            F.SnapToGridClick();
        F.SetMapChanged(false);
        const std::vector<TPoint> Before = Link->Nodes();
        F.MapState().SetHit({Link, 0, -1, {101, 101}});
        F.AddNode1Click();
        ASSERT_EQ(Link->NodeCount(), static_cast<int>(Before.size()) + 1);
        EXPECT_EQ(Link->Nodes().front(), Case.Node);
        EXPECT_TRUE(F.MapState().Changed());
        EXPECT_TRUE(F.SaveMap1->isEnabled());
        EXPECT_EQ(F.MapState().Hit().Point, QPoint(101, 101)) << "the hit stays as found";
        Link->DeleteNode(0);
    }
}

// The segment found by the hit test is split: the one from node 2 to node 3 gets the new node
// 3, the last one appends. The new node is drawn at once.
TEST_F(LinkedPairTest, AddNodeSplitsTheHitSegment) {
    TMapForm& F = Form();
    if (F.SnapToGrid->isChecked())
        F.SnapToGridClick();
    Link->InsertNode(-1, 600, Link->End().y);
    Link->SetNode(2, {Middle + 100, Link->End().y + 40});
    const std::vector<TPoint> Nodes = Link->Nodes();
    ASSERT_EQ(Nodes.size(), 3u);
    const TPoint OnSecond{(Nodes[1].x + Nodes[2].x) / 2, (Nodes[1].y + Nodes[2].y) / 2};
    ASSERT_EQ(F.FindLinkAt(OnSecond), Link);
    TLinkHit Hit = F.MapState().Hit();
    EXPECT_EQ(Hit.Segment, 2);
    Hit.Link = Link;
    F.MapState().SetHit(Hit);
    F.AddNode1Click();
    EXPECT_EQ(Link->Nodes(), (std::vector<TPoint>{Nodes[0], Nodes[1], OnSecond, Nodes[2]}));
    EXPECT_EQ(PixelAt(Painted(), OnSecond.x, OnSecond.y), platform::clBlack);

    F.MapState().SetHit({Link, Link->NodeCount() + 1, -1, {700, 40}});
    F.AddNode1Click();
    EXPECT_EQ(Link->Nodes().back(), TPoint(700, 40));
}

TEST_F(LinkedPairTest, WithoutAHitLinkTheNodeCommandsDoNothing) {
    TMapForm& F = Form();
    F.MapState().SetHit({nullptr, 1, 0, {101, 101}});
    const std::vector<TPoint> Nodes = Link->Nodes();
    F.AddNode1Click();
    F.DeleteNode1Click();
    EXPECT_EQ(Link->Nodes(), Nodes);
    EXPECT_FALSE(F.MapState().Changed());
}

// The hit node goes and its neighbours are joined by one straight line; without a hit node
// nothing is removed, but the map is still marked changed.
TEST_F(LinkedPairTest, DeleteNodeRemovesTheHitNode) {
    TMapForm& F = Form();
    const std::vector<TPoint> Nodes = Link->Nodes();
    F.MapState().SetHit({Link, 0, -1, {0, 0}});
    F.DeleteNode1Click();
    EXPECT_EQ(Link->Nodes(), Nodes);
    EXPECT_TRUE(F.MapState().Changed());

    F.SetMapChanged(false);
    F.MapState().SetHit({Link, 0, 1, Nodes[1].ToQPoint()});
    F.DeleteNode1Click();
    EXPECT_EQ(Link->Nodes(), std::vector<TPoint>{Nodes[0]});
    EXPECT_EQ(F.MapState().Hit().Node, -1) << "the index would name another node now";
    EXPECT_TRUE(F.MapState().Changed());
    const QImage Image = Painted();
    EXPECT_TRUE(MiddleBlank(Image)) << "the old bend is gone";
    // From the remaining node straight to the master's end.
    const TPoint Half{(Nodes[0].x + Link->End().x) / 2, (Nodes[0].y + Link->End().y) / 2};
    EXPECT_FALSE(InkBounds(Image, QRect(Half.x - 2, Half.y - 2, 5, 5), platform::clBlack).isNull());
}

TEST_F(LinkedPairTest, TheNodeMenuOffersDeleteNodeOnlyOverANode) {
    TMapForm& F = Form();
    for (const int Node : {-1, 0, 1}) {
        F.MapState().SetHit({Link, 0, Node, {0, 0}});
        emit F.NodePopupMenu->aboutToShow();
        EXPECT_EQ(F.DeleteNode1->isEnabled(), Node != -1) << Node;
        EXPECT_TRUE(F.AddNode1->isEnabled());
    }
}
