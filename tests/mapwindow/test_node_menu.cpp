#include "mapwindow/MouseFixture.h"

using platform::TPoint;

namespace {

// A depends on B through a link straight across at y = 132, bent by one node on it; the node
// menu is opened by right clicks as the user makes them, and its commands act on what the
// click found.
class NodeMenuTest : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        A = Table("A", 48, 48, {"B"});
        B = Table("B", 560, 96, {}, {"A"});
        Built();
        AB = LinkOf(A, B);
        ASSERT_EQ(AB->Start().y, 132);
        ASSERT_EQ(AB->End().y, 132);
        Bend = {AB->Start().x + 120, 132};
        AB->InsertNode(-1, Bend.x, Bend.y);
        Form().SnapToGrid->setChecked(false);
    }
    // Opens the node menu at P and reads whether it offers Delete Node.
    bool MenuOffersDeleteAt(TPoint P) {
        RightClick(P);
        EXPECT_TRUE(Form().NodePopupMenu->isVisible());
        EXPECT_TRUE(Form().AddNode1->isEnabled());
        const bool Offered = Form().DeleteNode1->isEnabled();
        Form().NodePopupMenu->hide();
        return Offered;
    }

    TTablePaint* A = nullptr;
    TTablePaint* B = nullptr;
    TLinkPaint* AB = nullptr;
    TPoint Bend;
};

} // namespace

// A click on the segment after the bend adds the node after it, where the link was clicked;
// a right click on that node then offers Delete Node, which takes it away and leaves the
// bend. The click on the segment before the bend puts its node first.
TEST_F(NodeMenuTest, ItAddsANodeOnTheClickedSegmentAndDeletesTheNodeClicked) {
    TMapForm& F = Form();
    const TPoint After{Bend.x + 150, 132};
    EXPECT_FALSE(MenuOffersDeleteAt(After));
    F.AddNode1->trigger();
    EXPECT_EQ(AB->Nodes(), (std::vector<TPoint>{Bend, After}));
    EXPECT_TRUE(State().Changed());

    EXPECT_TRUE(MenuOffersDeleteAt(After));
    F.DeleteNode1->trigger();
    EXPECT_EQ(AB->Nodes(), std::vector<TPoint>{Bend});
    EXPECT_EQ(State().Hit().Node, -1);

    const TPoint Before{Bend.x - 60, 132};
    EXPECT_FALSE(MenuOffersDeleteAt(Before));
    F.AddNode1->trigger();
    EXPECT_EQ(AB->Nodes(), (std::vector<TPoint>{Before, Bend}));
}

// Once the box at one end is deleted the link is gone: a right click where it ran opens the
// table menu, not the node menu, and its commands find no link.
TEST_F(NodeMenuTest, ADeletedBoxsLinkIsNoLongerHit) {
    TMapForm& F = Form();
    const TPoint On{Bend.x + 40, 132};
    EXPECT_FALSE(MenuOffersDeleteAt(On));
    Click(At(A) + TPoint{20, 10});
    ASSERT_EQ(State().Selection(), QList<TTablePaint*>{A});
    Script.QueueMessageAnswer(platform::mrYes);
    F.Delete1Click();
    ASSERT_TRUE(F.Links().Links().empty());

    RightClick(On);
    EXPECT_FALSE(F.NodePopupMenu->isVisible());
    EXPECT_TRUE(F.TablePopupMenu->isVisible());
    F.TablePopupMenu->hide();
    EXPECT_EQ(State().Hit().Link, nullptr);
    F.AddNode1->trigger();
    F.DeleteNode1->trigger();
    EXPECT_EQ(State().SelectedLink(), nullptr);
}
