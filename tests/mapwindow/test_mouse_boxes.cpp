#include "mapwindow/MouseFixture.h"

using platform::ssAlt;
using platform::ssCtrl;
using platform::ssDouble;
using platform::ssLeft;
using platform::ssShift;
using platform::TPoint;

namespace {

// Three boxes in a row: A depends on B, B on C.
class BoxMouseTest : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        A = Table("A", 48, 48, {"B"});
        B = Table("B", 400, 96, {"C"}, {"A"});
        C = Table("C", 720, 144, {}, {"B"});
        Built();
    }
    TPoint Inside(const TTablePaint* Box) { return At(Box) + TPoint{20, 10}; }
    QList<TTablePaint*> Selected() { return State().Selection(); }

    TTablePaint* A = nullptr;
    TTablePaint* B = nullptr;
    TTablePaint* C = nullptr;
};

TEST_F(BoxMouseTest, APlainClickSelectsTheBoxAloneAndOnASelectedBoxKeepsTheGroup) {
    Click(Inside(A));
    Click(Inside(B), ssCtrl);
    Click(Inside(C), ssShift);
    EXPECT_EQ(Selected(), (QList<TTablePaint*>{A, B, C})) << "in the order of selection";
    EXPECT_EQ(State().DragLeader(), nullptr);

    // A press on one of them keeps all three and leads their drag.
    const TPoint From = Inside(B);
    Press(From);
    EXPECT_EQ(Selected().size(), 3);
    EXPECT_EQ(State().DragLeader(), B);
    EXPECT_TRUE(Form().MouseWork().Dragging());
    for (const TTablePaint* Box : {A, B, C})
        EXPECT_FALSE(Box->PaintEnabled()) << "a group shows outlines only";
    Release(From);
    EXPECT_EQ(State().DragLeader(), nullptr);
    for (const TTablePaint* Box : {A, B, C})
        EXPECT_TRUE(Box->PaintEnabled());

    // A press on an unselected box selects it alone.
    Click(Inside(A), ssCtrl);
    EXPECT_EQ(Selected(), (QList<TTablePaint*>{B, C}));
    Click(Inside(A));
    EXPECT_EQ(Selected(), QList<TTablePaint*>{A});
}

TEST_F(BoxMouseTest, CtrlAndShiftClicksOnlyToggleAndNeverDrag) {
    Click(Inside(A));
    const TPoint Before = At(A);
    for (platform::TShiftState Keys : {ssCtrl, ssShift}) {
        SCOPED_TRACE(Keys);
        // On the only selected box the selection empties; the drag that follows moves
        // nothing.
        Drag(Inside(A), Inside(A) + TPoint{60, 40}, Keys);
        EXPECT_TRUE(Selected().isEmpty());
        EXPECT_EQ(At(A), Before);
        EXPECT_EQ(State().DragLeader(), nullptr);
        Click(Inside(A), Keys);
        EXPECT_EQ(Selected(), QList<TTablePaint*>{A});
    }
    EXPECT_FALSE(State().Changed());
}

// Sets that are not exactly one of those of a press change nothing.
TEST_F(BoxMouseTest, OtherKeysOrADoubleClickOnABoxDoNothing) {
    Click(Inside(A));
    for (platform::TShiftState Shift :
         {ssAlt | ssLeft, ssCtrl | ssShift | ssLeft, ssLeft | ssDouble, ssAlt | ssShift | ssLeft}) {
        SCOPED_TRACE(Shift);
        Press(Inside(B), Shift);
        MoveTo(Inside(B) + TPoint{50, 50}, Shift & ~ssDouble);
        Release(Inside(B) + TPoint{50, 50}, Shift & ~(ssLeft | ssDouble));
        EXPECT_EQ(Selected(), QList<TTablePaint*>{A});
        EXPECT_EQ(At(B), (TPoint{400, 96}));
    }
    EXPECT_FALSE(State().Changed());
}

TEST_F(BoxMouseTest, ADraggedBoxSnapsDownToTheGridAndItsLinksFollow) {
    // Released with its left edge at 37 and its top at 48 + 21 = 69.
    Drag(Inside(A), Inside(A) + TPoint{-11, 21});
    EXPECT_EQ(At(A), (TPoint{32, 64}));
    EXPECT_EQ(A->MapX(), 32);
    EXPECT_EQ(A->MapY(), 64);
    EXPECT_TRUE(State().Changed());
    EXPECT_FALSE(Map().MouseConfined());
    EXPECT_EQ(platform::Screen().Cursor(), platform::crDefault);
    int Index = 0;
    TPoint P;
    const TLinkPaint* Link = LinkOf(A, B);
    ASSERT_TRUE(A->FindDependentEnd(Link->ConstraintName(), Index, P, Link->MasterName()));
    EXPECT_EQ(Link->Start(), P + At(A));
    EXPECT_TRUE(Link->Visible());
    EXPECT_TRUE(A->LinksShown());

    // Without the grid the box lands where it was dropped.
    Form().SnapToGridClick();
    Drag(Inside(A), Inside(A) + TPoint{5, 5});
    EXPECT_EQ(At(A), (TPoint{37, 69}));
    // Once the grid is on again, a click without a move puts the box back on it.
    Form().SnapToGridClick();
    Click(Inside(A));
    EXPECT_EQ(At(A), (TPoint{32, 64}));
    Form().SetMapChanged(false);
    Click(Inside(A));
    EXPECT_EQ(At(A), (TPoint{32, 64}));
    EXPECT_FALSE(State().Changed()) << "a click alone changes nothing";
}

// The box gives way to its outline at the press; from the first move the outline alone
// moves, and nothing of it stays behind.
TEST_F(BoxMouseTest, ABoxDraggedAloneIsItsOutlineUntilTheDrop) {
    const QImage& Image = Map().BackingImage();
    const TPoint Title = At(A) + TPoint{A->LeftMargin() + 4, 4};
    const TPoint Frame = At(A) + TPoint{A->LeftMargin(), 30};
    ASSERT_EQ(Image.pixelColor(Title.x, Title.y), QColor(128, 128, 128));
    Press(Inside(A));
    QApplication::processEvents();
    EXPECT_EQ(Image.pixelColor(Title.x, Title.y), QColor(Qt::white));
    EXPECT_EQ(Image.pixelColor(Frame.x, Frame.y), QColor(Qt::black)) << "the outline";
    MoveTo(Inside(A) + TPoint{24, 40});
    QApplication::processEvents();
    EXPECT_EQ(Image.pixelColor(Frame.x, Frame.y), QColor(Qt::white));
    EXPECT_EQ(Image.pixelColor(Frame.x + 24, Frame.y + 40), QColor(Qt::black));
    Release(Inside(A) + TPoint{24, 40});
    EXPECT_EQ(Image.pixelColor(Frame.x, Frame.y), QColor(Qt::white));
    EXPECT_EQ(Image.pixelColor(Title.x + 24, Title.y + 40), QColor(128, 128, 128));
}

TEST_F(BoxMouseTest, TheFirstMoveMarksTheMapChangedEvenIfTheBoxComesBack) {
    const TPoint From = Inside(A);
    Press(From);
    EXPECT_FALSE(State().Changed());
    MoveTo(From + TPoint{30, 0});
    EXPECT_TRUE(State().Changed());
    EXPECT_TRUE(Form().SaveMap1->isEnabled());
    EXPECT_EQ(platform::Screen().Cursor(), platform::crCrossHair);
    EXPECT_TRUE(Map().MouseConfined());
    MoveTo(From);
    Release(From);
    EXPECT_EQ(At(A), (TPoint{48, 48}));
    EXPECT_TRUE(State().Changed());
}

TEST_F(BoxMouseTest, ADraggedBoxStaysOnTheSurface) {
    Form().SnapToGridClick();
    Drag(Inside(A), Inside(A) - TPoint{500, 500});
    EXPECT_EQ(At(A), (TPoint{0, 0})) << "stopped at the left and top edges";

    // At the far corner of the surface the pointer is held near the view, and the box by
    // the surface's edges.
    const int Width = Form().MainPaintBox->Width();
    const int Height = Form().MainPaintBox->Height();
    Map().ScrollTo(Width, Height);
    QApplication::processEvents();
    TTablePaint* D = Table("D", 0, 0);
    D->SetLeft(Width - Scroll().x - D->Width() - 40);
    D->SetTop(Height - Scroll().y - D->Height() - 40);
    Map().Repaint();
    Drag(Inside(D), Inside(D) + TPoint{900, 900});
    EXPECT_EQ(At(D), (TPoint{Width - D->Width(), Height - D->Height()}));
}

// Ctrl-clicks select the three; the press on C leads them.
class GroupDragTest : public BoxMouseTest {
protected:
    void SelectAll() {
        for (const TTablePaint* Box : {A, B, C})
            Click(Inside(Box), ssCtrl);
    }
};

TEST_F(GroupDragTest, TheGroupMovesTogetherWithTheNodesOfTheLinksBetweenItsBoxes) {
    TLinkPaint* AB = LinkOf(A, B);
    TLinkPaint* BC = LinkOf(B, C);
    AB->InsertNode(-1, 300, 300);
    BC->InsertNode(-1, 600, 400);
    Click(Inside(A));
    Click(Inside(B), ssCtrl);
    // C is not in the group: the link towards it keeps its node.
    Drag(Inside(B), Inside(B) + TPoint{35, 50});
    EXPECT_EQ(At(A), (TPoint{80, 96}));
    EXPECT_EQ(At(B), (TPoint{432, 144}));
    EXPECT_EQ(At(C), (TPoint{720, 144}));
    EXPECT_EQ(AB->Nodes().front(), (TPoint{332, 348})) << "by the leader's snapped move";
    EXPECT_EQ(BC->Nodes().front(), (TPoint{600, 400}));
    int Index = 0;
    TPoint P;
    ASSERT_TRUE(B->FindDependentEnd(BC->ConstraintName(), Index, P, BC->MasterName()));
    EXPECT_EQ(BC->Start(), P + At(B)) << "its end follows the box";
    EXPECT_TRUE(State().Changed());
    EXPECT_EQ(A->MapX(), 80);
}

TEST_F(GroupDragTest, TheGroupStopsAtTheLeftEdgeWhateverTheMouseDoes) {
    SelectAll();
    Form().SnapToGridClick();
    Press(Inside(C));
    MoveTo(Inside(C) - TPoint{100, 0});
    MoveTo(Inside(C) - TPoint{900, 0});
    EXPECT_EQ(platform::Screen().Cursor(), platform::crCrossHair);
    Release(Inside(C) - TPoint{900, 0});
    EXPECT_EQ(At(A).x, 0) << "the leftmost box reaches the edge";
    EXPECT_EQ(At(B).x, 352);
    EXPECT_EQ(At(C).x, 672);
    EXPECT_EQ(At(A).y, 48);
}

TEST_F(GroupDragTest, EachBoxOfAGroupSnapsByItself) {
    Form().SnapToGridClick();
    A->SetLeft(44);
    Form().SnapToGridClick();
    SelectAll();
    // 4 pixels right: A's 48 stays on 48, B's 400 + 4 snaps back to 400, C likewise.
    Drag(Inside(C), Inside(C) + TPoint{4, 0});
    EXPECT_EQ(At(A).x, 48);
    EXPECT_EQ(At(B).x, 400);
    EXPECT_EQ(At(C).x, 720);
    EXPECT_EQ(At(B).x - At(A).x, 352) << "356 apart before";
}

TEST_F(GroupDragTest, APressAndReleaseWithoutAMoveLeavesTheGroupWithItsLinks) {
    SelectAll();
    const QImage Before = Map().BackingImage().copy();
    // While they are dragged the boxes give way to their outlines, the leader too.
    Press(Inside(B));
    QApplication::processEvents();
    for (const TTablePaint* Box : {A, B, C}) {
        const TPoint Title = At(Box) + TPoint{Box->LeftMargin() + 4, 4};
        EXPECT_EQ(Map().BackingImage().pixelColor(Title.x, Title.y), QColor(Qt::white))
            << Box->Title().toStdString();
    }
    Release(Inside(B));
    EXPECT_EQ(At(A), (TPoint{48, 48}));
    EXPECT_EQ(At(B), (TPoint{400, 96}));
    for (const TLinkPaint* Link : Form().Links().Links())
        EXPECT_TRUE(Link->Visible());
    for (const TTablePaint* Box : {A, B, C})
        EXPECT_TRUE(Box->LinksShown());
    EXPECT_FALSE(State().Changed());
    // Brought to the front in the order of the selection, leader first; here they did not
    // overlap, so the map looks as it did.
    EXPECT_EQ(Map().BackingImage(), Before);
}

} // namespace
