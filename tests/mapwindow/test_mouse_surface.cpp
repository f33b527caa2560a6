#include "mapwindow/MouseFixture.h"
#include "platform/StatusBar.h"

using platform::mbRight;
using platform::ssAlt;
using platform::ssCtrl;
using platform::ssLeft;
using platform::ssRight;
using platform::ssShift;
using platform::TPoint;

namespace {

// A depends on B through a horizontal link at y = 132 (A's third row, B's first), which
// passes over C; D stands apart below them.
class SurfaceMouseTest : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        A = Table("A", 48, 48, {"B"});
        B = Table("B", 560, 96, {}, {"A"});
        C = Table("C", 320, 112);
        D = Table("D", 48, 400);
        Built();
        AB = LinkOf(A, B);
        ASSERT_EQ(AB->Start().y, 132);
        ASSERT_EQ(AB->End().y, 132);
        ASSERT_LT(OnLine().x, At(C).x);
    }
    TPoint Inside(const TTablePaint* Box) { return At(Box) + TPoint{20, 10}; }
    // On the link, left of C.
    TPoint OnLine() const { return {AB->Start().x + 40, 132}; }
    QList<TTablePaint*> Selected() { return State().Selection(); }
    TPoint Empty() const { return {40, 300}; }
    // Empty too, and high enough for a menu to open there whole.
    TPoint High() const { return {20, 20}; }

    TTablePaint* A = nullptr;
    TTablePaint* B = nullptr;
    TTablePaint* C = nullptr;
    TTablePaint* D = nullptr;
    TLinkPaint* AB = nullptr;
};

TEST_F(SurfaceMouseTest, ABandSelectsTheBoxesItMeetsAndShiftAddsToTheSelection) {
    // Into A's top-left corner only.
    Drag(Empty() - TPoint{30, 270}, At(A) + TPoint{5, 5});
    EXPECT_EQ(Selected(), QList<TTablePaint*>{A});
    EXPECT_EQ(platform::Screen().Cursor(), platform::crDefault);
    // Up to D's left edge, which touches D and takes nothing; Shift keeps A.
    Drag(At(D) + TPoint{-30, 20}, At(D) + TPoint{0, 40}, ssShift);
    EXPECT_EQ(Selected(), QList<TTablePaint*>{A});
    Drag(At(D) + TPoint{-30, 20}, At(D) + TPoint{1, 40}, ssShift);
    EXPECT_EQ(Selected(), (QList<TTablePaint*>{A, D}));
    // A band over every box adds those not yet selected, in stacking order.
    Drag({4, 4}, {900, 560}, ssShift);
    EXPECT_EQ(Selected(), (QList<TTablePaint*>{A, D, B, C}));
    EXPECT_TRUE(Form().Delete2->isEnabled());
    // A plain click on empty surface empties the selection: its band has no area.
    Click(Empty());
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_FALSE(Form().Delete2->isEnabled());
    EXPECT_FALSE(State().Changed());
}

TEST_F(SurfaceMouseTest, AClickSelectsALinkAndABandUnselectsIt) {
    Click(Inside(D));
    Click(OnLine());
    EXPECT_EQ(State().SelectedLink(), AB);
    EXPECT_EQ(State().Hit().Link, AB);
    EXPECT_EQ(State().Hit().Segment, 0);
    EXPECT_TRUE(Selected().isEmpty()) << "a link and boxes are not selected together";
    EXPECT_EQ(Map().BackingImage().pixelColor(OnLine().x, 132), QColor(128, 128, 0));

    // Shift makes no hit test: the band starts on the link and selects nothing.
    Click(OnLine(), ssShift);
    EXPECT_EQ(State().SelectedLink(), AB);
    Drag(Empty(), Inside(D));
    EXPECT_EQ(State().SelectedLink(), nullptr);
    EXPECT_EQ(Selected(), QList<TTablePaint*>{D});
    EXPECT_EQ(Map().BackingImage().pixelColor(OnLine().x, 132), QColor(Qt::black));
}

// Dropping a node at (101, 101): x rounds up to a snap step, y up to half a step, plus 4, 2 or
// 3 at the three zooms; the grid being off changes nothing.
TEST_F(SurfaceMouseTest, ANodeDraggedLandsOnItsOwnGridAtEveryZoom) {
    struct TCase {
        void (TMapForm::*Zoom)();
        TPoint Dropped;
    } const Cases[] = {{&TMapForm::Zoom111Click, {104, 108}},
                       {&TMapForm::Zoom141Click, {104, 104}},
                       {&TMapForm::Zoom411Click, {102, 104}}};
    Form().SnapToGridClick();
    for (const TCase& Case : Cases) {
        (Form().*Case.Zoom)();
        SCOPED_TRACE(ZoomFactor);
        Click(Empty());
        while (AB->NodeCount() > 0)
            AB->DeleteNode(0);
        const TPoint Node{AB->Start().x + 20, 200};
        AB->InsertNode(-1, Node.x, Node.y);
        Map().Repaint();
        Form().SetMapChanged(false);

        // The first press selects the link; only a press on a node of the link hit before
        // picks the node up.
        Drag(Node, {150, 150});
        EXPECT_EQ(State().SelectedLink(), AB);
        EXPECT_EQ(State().Hit().Node, 0);
        EXPECT_EQ(AB->Nodes().front(), Node);
        EXPECT_FALSE(State().Changed());

        Press(Node + TPoint{3, -4});
        EXPECT_TRUE(Form().MouseWork().DraggingNode());
        MoveTo({150, 150});
        EXPECT_EQ(platform::Screen().Cursor(), platform::crCrossHair);
        MoveTo({101, 101});
        Release({101, 101});
        EXPECT_EQ(AB->Nodes().front(), Case.Dropped);
        EXPECT_TRUE(State().Changed());
        EXPECT_FALSE(Form().MouseWork().DraggingNode());
        EXPECT_EQ(State().SelectedLink(), AB);
        EXPECT_EQ(platform::Screen().Cursor(), platform::crDefault);
    }
}

TEST_F(SurfaceMouseTest, APressOnTheSelectedLinksLineOverABoxGoesToTheLink) {
    const TPoint OverC{At(C).x + 30, 132};
    ASSERT_TRUE(C->BoundsRect().Contains(OverC - Scroll()));
    // Unselected, the link lies under C's press.
    Click(OverC);
    EXPECT_EQ(Selected(), QList<TTablePaint*>{C});
    Click(OnLine());
    ASSERT_EQ(State().SelectedLink(), AB);

    Drag(OverC, OverC + TPoint{0, 100});
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(State().SelectedLink(), AB);
    EXPECT_EQ(At(C), (TPoint{320, 112})) << "the box did not move";
    // Ctrl and Shift presses still go to the box.
    Click(OverC, ssCtrl);
    EXPECT_EQ(Selected(), QList<TTablePaint*>{C});
    EXPECT_EQ(State().SelectedLink(), nullptr);

    // A node of the selected link lying on the box is dragged from there.
    AB->InsertNode(-1, OverC.x, 132);
    Click(OnLine());
    ASSERT_EQ(State().SelectedLink(), AB);
    Drag(OverC, {OverC.x + 14, 250});
    ASSERT_EQ(OverC.x, 350);
    EXPECT_EQ(AB->Nodes().front(), (TPoint{368, 256}));
    EXPECT_EQ(At(C), (TPoint{320, 112}));
}

TEST_F(SurfaceMouseTest, ARightClickOnALinkSelectsItAloneAndOpensTheNodeMenu) {
    Click(Inside(D));
    RightClick(OnLine());
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(State().SelectedLink(), AB);
    EXPECT_EQ(State().Hit().Link, AB);
    ASSERT_TRUE(Form().NodePopupMenu->isVisible());
    EXPECT_EQ(Form().NodePopupMenu->pos(),
              Form().MainPaintBox->ClientToScreen(OnLine()).ToQPoint());
    EXPECT_FALSE(Form().TablePopupMenu->isVisible());
    EXPECT_EQ(platform::Screen().Cursor(), platform::crDefault);
    Form().NodePopupMenu->hide();

    // A menu takes the release of the press that opened it; the next press still lands where
    // it is made.
    Press(OnLine(), ssRight, mbRight);
    Form().NodePopupMenu->hide();
    Press(Inside(D), ssLeft);
    EXPECT_EQ(Selected(), QList<TTablePaint*>{D});
    Release(Inside(D));
}

TEST_F(SurfaceMouseTest, ARightClickElsewhereKeepsTheSelectionAndOpensTheTableMenu) {
    Click(Inside(D));
    Click(Inside(A), ssCtrl);
    for (TPoint P : {High(), Inside(C)}) {
        RightClick(P, P == High() ? platform::TShiftState{0} : ssShift);
        EXPECT_EQ(Selected(), (QList<TTablePaint*>{D, A}));
        ASSERT_TRUE(Form().TablePopupMenu->isVisible());
        EXPECT_EQ(Form().TablePopupMenu->pos(), Form().MainPaintBox->ClientToScreen(P).ToQPoint());
        EXPECT_TRUE(Form().Delete1->isEnabled()) << "enabled for the selection";
        EXPECT_FALSE(Form().Properties1->isEnabled()) << "two boxes are selected";
        Form().TablePopupMenu->hide();
    }
    // With Alt held a box does nothing with the right button.
    RightClick(Inside(C), ssAlt);
    EXPECT_FALSE(Form().TablePopupMenu->isVisible());
    EXPECT_FALSE(Form().NodePopupMenu->isVisible());
    EXPECT_EQ(Selected(), (QList<TTablePaint*>{D, A}));
}

TEST_F(SurfaceMouseTest, TheStatusBarShowsTheMapPositionBeforeTheHint) {
    platform::TStatusPanels& Panels = Form().StatusBar1->Panels();
    auto Texts = [&](int First) {
        return std::pair{Panels[First].Text(), Panels[First + 1].Text()};
    };
    Form().Zoom141Click();
    MoveTo({25, 10}, 0);
    EXPECT_EQ(Texts(0), std::pair(QStringLiteral("X = 50"), QStringLiteral("Y = 20")));
    // Over a box too, which passes the move on.
    MoveTo(At(A) + TPoint{3, 1}, 0);
    EXPECT_EQ(Texts(0), std::pair(QStringLiteral("X = 54"), QStringLiteral("Y = 50")));
    Form().SetProgress(40);
    MoveTo({7, 9}, 0);
    EXPECT_EQ(Texts(1), std::pair(QStringLiteral("X = 14"), QStringLiteral("Y = 18")));
    EXPECT_EQ(Panels[0].Text(), QString());
}

} // namespace
