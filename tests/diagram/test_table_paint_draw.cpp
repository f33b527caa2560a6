/*
 * Paints table boxes and compares pixels: marks and texts, the body with its frame and lines,
 * brackets, arrow heads and cross points, selection colours, and the inverted outline of a drag.
 * Cases paint through PaintTo on a canvas of their own, through the scroll box and its backing
 * image, or through Paint, which puts outlines on the host's surface. Many expected places are
 * offsets within one box of three fields, shifted by wherever that box stands. Pictures are copied
 * before the next painting, because the canvases are used again.
 */
#include "Pixels.h"
#include "TestMapHost.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using engine::rintDEPENDENT;
using engine::rintMASTER;
using platform::clAqua;
using platform::clBlack;
using platform::clGray;
using platform::clOlive;
using platform::clWhite;
using platform::TPoint;

namespace {

// The pixels of a cross point centred at (Cx, Cy) with radius R.
QRect CrossPoint(int Cx, int Cy, int R) {
    // Area leaves out its right and bottom edges, so radius 2 covers four columns and three rows,
    // and radius 1 only two pixels side by side. For (143, 49) and radius 2 that is x 141 to 144
    // and y 47 to 49.
    return Area(Cx - R, Cy - R, Cx + R, Cy + R - 1);
}

class TablePaintDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMapMetrics();
        Clear(Canvas, 200, 200, clAqua);
    }
    void TearDown() override { ResetMapMetrics(); }

    // Three fields and rows 24 high; the body runs from x 8 to 136, the box is 152 x 96.
    // The type column is 54 wide ("A20    ()"), so its line is at x 82.
    TTablePaint* BracketBox() {
        TTablePaint* Box = FixedMetricBox(Host, "T1");
        Box->AddField(Field(1, "NAME", engine::fldZSTRING, 0, 20, ffKey | ffUnique | ffAscending));
        Box->AddField(Field(2, "CODE", engine::fldINT16, 0, 0, ffIndexed));
        Box->AddField(Field(3, "FLAG", engine::fldBOOL, 0, 1));
        // Dependent constraints take a bracket column each on the right, in the order they are
        // added, and the master one takes a column on the left. That makes the margins 16 and 8,
        // and 122 + 24 = 146 rounds up to 152.
        Box->AddRefIntegrity(Constraint("D1", rintDEPENDENT, "A.DB", {1, 2}));
        Box->AddRefIntegrity(Constraint("M1", rintMASTER, "B.DB", {1}));
        Box->AddRefIntegrity(Constraint("D2", rintDEPENDENT, "C.DB", {3}));
        Box->SetLinksShown(true);
        return Box;
    }

    // As Paint draws the box, in the map font.
    QImage Painted(TTablePaint* Box) {
        Clear(Canvas, 200, 200, clAqua);
        ApplyMapFont(Canvas);
        Box->PaintTo(Canvas);
        return Canvas.Image().copy();
    }

    platform::TFont MapFont(platform::TColor Colour = clBlack) const {
        platform::TFont Font;
        Font.Name = MapFontName;
        Font.Size = MapFontSize;
        Font.Color = Colour;
        return Font;
    }

    TTestMapHost Host;
    platform::TFixedCanvas Canvas{200, 200, 6, 13};
};

TEST_F(TablePaintDrawTest, MarksFollowTheFlagWord) {
    const QChar Bullet(0xB7), Up(0xAD), Down(0xAF);
    // Only key and index bits give a mark: a star for a key, which wins over the index bit,
    // otherwise a bullet. The unique bit puts an m after it where other marks have three spaces,
    // and the ascending bit chooses up or down for the last character. Thus key, unique and
    // ascending give star, m, up; key alone gives star, three spaces, down.
    const std::pair<int, QString> Cases[] = {
        {0, " "},
        {ffUnique | ffAscending, " "},
        {ffKey | ffUnique | ffAscending, QString("*m") + Up},
        {ffKey, QString("*   ") + Down},
        {ffKey | ffIndexed | ffAscending, QString("*   ") + Up},
        {ffIndexed | ffAscending, Bullet + QString("   ") + Up},
        {ffIndexed | ffUnique, Bullet + QString("m") + Down},
    };
    std::vector<QImage> Rows;
    for (const auto& [Flags, Mark] : Cases) {
        TTablePaint* Box = FixedMetricBox(Host, "T");
        Box->AddField(Field(1, "NAME", engine::fldZSTRING, 0, 20, Flags));
        platform::TFixedCanvas Row(200, 60, 6, 13);
        ApplyMapFont(Row);
        // The text starts at the rectangle's top left corner. The name follows 18 pixels in, three
        // characters of 6, and the type column is counted back from the right edge, at 136 - 54 =
        // 82.
        Box->DrawFieldLine(Row, 0, {12, 28, 136, 52}, 0, 0);
        EXPECT_EQ(Row.Font.Name, MapFontName) << "the map typeface is restored";

        // The mark in Symbol, then the name after the widest mark whatever this row's mark
        // is, then the type at the right.
        platform::TFixedCanvas Expected(200, 60, 6, 13);
        Expected.Font = MapFont();
        Expected.Font.Name = QStringLiteral("Symbol");
        Expected.TextOut(12, 28, Mark);
        Expected.Font = MapFont();
        Expected.TextOut(12 + 18, 28, " NAME");
        Expected.TextOut(136 - 54, 28, " A (20)");
        EXPECT_EQ(Row.Image(), Expected.Image()) << Flags;
        Rows.push_back(Row.Image().copy());
    }
    EXPECT_EQ(Rows[0], Rows[1]) << "no index: no mark, whatever the other bits";
    for (size_t I = 2; I < Rows.size(); ++I)
        EXPECT_NE(Rows[I], Rows[0]) << I;
}

TEST_F(TablePaintDrawTest, TitleAndTypeTextsStandWhereTheRowsPutThem) {
    TTablePaint* Box = BracketBox();
    const QImage Image = Painted(Box);
    // The title on the grey row.
    platform::TFixedCanvas Title(200, 200, 6, 13);
    Clear(Title, 200, 200, clGray);
    Title.Font = MapFont();
    Title.TextOut(12, 4, "T1");
    EXPECT_TRUE(Differences(Image, Title.Image(), Area(9, 1, 135, 24)).isNull());
    // The types end at the right of the body and show the size unless it is 1.
    const std::pair<QString, int> Types[] = {{" A (20)", 28}, {" SI (0)", 52}, {" B", 76}};
    for (const auto& [Text, Y] : Types) {
        const QImage Alone = TextAlone(200, 200, clWhite, {82, Y}, Text, MapFont());
        EXPECT_TRUE(Differences(Image, Alone, Area(83, Y - 3, 135, Y + 19)).isNull()) << Y;
        // Backs up the check above, which would also pass if the expected text fell outside the
        // area: against an empty picture there has to be a difference.
        const QImage Blank = TextAlone(200, 200, clWhite, {82, Y}, "", MapFont());
        EXPECT_FALSE(Differences(Image, Blank, Area(83, Y - 3, 135, Y + 19)).isNull()) << Y;
    }
}

TEST_F(TablePaintDrawTest, BodyTitleRowFrameAndSeparators) {
    TTablePaint* Box = BracketBox();
    ASSERT_EQ(Box->GetWidth(), 152);
    ASSERT_EQ(Box->GetHeight(), 96);
    const QImage Image = Painted(Box);
    // A black frame round (8, 0) - (136, 96), its right and bottom edges inside.
    EXPECT_TRUE(Drawn(Image, {8, 0}, {8, 96}));
    // Drawn leaves out the end point, so a line given to y 96 is checked down to 95, the last row
    // of a box 96 high.
    EXPECT_TRUE(Drawn(Image, {135, 0}, {135, 96}));
    EXPECT_TRUE(Drawn(Image, {8, 0}, {136, 0}));
    EXPECT_TRUE(Drawn(Image, {8, 95}, {136, 95}));
    EXPECT_EQ(PixelAt(Image, 60, 96), clAqua) << "the frame closes the box";
    for (TPoint P : {TPoint{9, 1}, {134, 23}, {100, 12}})
        EXPECT_EQ(PixelAt(Image, P.x, P.y), clGray) << P.x << "," << P.y;
    for (TPoint P : {TPoint{9, 25}, {134, 47}, {10, 94}, {134, 94}})
        EXPECT_EQ(PixelAt(Image, P.x, P.y), clWhite) << P.x << "," << P.y;
    EXPECT_TRUE(Drawn(Image, {8, 24}, {136, 24})) << "title line";
    EXPECT_TRUE(Drawn(Image, {8, 48}, {136, 48}));
    EXPECT_TRUE(Drawn(Image, {8, 72}, {136, 72}));
    EXPECT_TRUE(Drawn(Image, {82, 24}, {82, 96})) << "type column";
    EXPECT_EQ(PixelAt(Image, 4, 12), clAqua) << "margin";
    EXPECT_EQ(PixelAt(Image, 144, 12), clAqua) << "margin";
}

TEST_F(TablePaintDrawTest, HiddenTypesDropTheColumnButKeepTheWidth) {
    TTablePaint* Box = BracketBox();
    const QImage Shown = Painted(Box);
    Host.FieldTypes = false;
    // Measures again with the types hidden; otherwise the width could be unchanged merely because
    // nothing had computed it anew.
    Box->ApplyZoom(1.0, 1.0);
    EXPECT_EQ(Box->GetWidth(), 152);
    const QImage Hidden = Painted(Box);
    EXPECT_EQ(PixelAt(Hidden, 82, 36), clWhite);
    const QRect Changed = Differences(Shown, Hidden);
    EXPECT_FALSE(Changed.isNull());
    EXPECT_TRUE(Area(82, 24, 135, 95).contains(Changed)) << "only the type column";
}

TEST_F(TablePaintDrawTest, BracketsArrowHeadsAndCrossPoints) {
    TTablePaint* Box = BracketBox();
    // Attach points lie on the body's edge at half the height of a row, and row 0 is the title, so
    // field 1 gives 24 + 12 = 36.
    EXPECT_EQ(Box->RightAttachPoint(1), (TPoint{136, 36}));
    EXPECT_EQ(Box->LeftAttachPoint(1), (TPoint{8, 36}));
    EXPECT_EQ(Box->RightAttachPoint(0), (TPoint{136, 12}));
    const QImage Image = Painted(Box);

    // First dependent constraint: column 1, fields 1 and 2 joined by a vertical line.
    EXPECT_TRUE(Drawn(Image, {136, 36}, {144, 36}));
    EXPECT_TRUE(Drawn(Image, {136, 60}, {144, 60}));
    // A bracket's vertical line is the last pixel of its column: 136 + 8 - 1 = 143. In the second
    // column it would be at 151, which is why that x is looked at above and below y 84.
    EXPECT_TRUE(Drawn(Image, {143, 36}, {143, 60}));
    // Second one: column 2, one field, no vertical line.
    EXPECT_TRUE(Drawn(Image, {136, 84}, {152, 84}));
    EXPECT_EQ(PixelAt(Image, 151, 80), clAqua);
    EXPECT_EQ(PixelAt(Image, 151, 88), clAqua);
    EXPECT_EQ(PixelAt(Image, 152, 84), clAqua);
    // The master side: a stub to the left, no arrow head.
    EXPECT_TRUE(Drawn(Image, {7, 36}, {0, 36}));
    EXPECT_TRUE(InkBounds(Image, Area(0, 30, 8, 36), clBlack).isNull());

    // Notched heads 6 wide and 3 high on each side, their tips on the body's edge.
    for (int Y : {36, 60, 84}) {
        // The areas leave out the bracket's own line at Y and end before its vertical line at x
        // 143, so only the ink of the head is measured.
        const QRect Upper = InkBounds(Image, Area(136, Y - 6, 143, Y), clBlack);
        const QRect Lower = InkBounds(Image, Area(136, Y + 1, 143, Y + 7), clBlack);
        EXPECT_EQ(Upper.top(), Y - 3) << Y;
        EXPECT_EQ(Upper.right(), 136 + 6) << Y;
        EXPECT_EQ(Lower.bottom(), Y + 3) << Y;
        EXPECT_EQ(Lower.right(), 136 + 6) << Y;
    }

    Host.CrossPoints = true;
    const QImage Crossed = Painted(Box);
    // A dot sits on the last pixel of its column. Between fields 1 and 2 its y is 36 + Round((60 -
    // 36 + 2) * 0.5) = 49; with a single field the two heights are equal and it lies one pixel
    // below the line, at 84 + 1 = 85.
    const QRect Dots[] = {CrossPoint(143, 49, 2), CrossPoint(1, 37, 2), CrossPoint(151, 85, 2)};
    EXPECT_TRUE(DiffersOnlyIn(Image, Crossed, {Dots[0], Dots[1], Dots[2]}));
    // Two equal pictures would pass the check above as well, so each dot must also have changed
    // something.
    for (const QRect& Dot : Dots)
        EXPECT_FALSE(Differences(Image, Crossed, Dot).isNull());
}

TEST_F(TablePaintDrawTest, UnknownConstraintKindsDrawNothingButTakeAMargin) {
    TTablePaint* Box = FixedMetricBox(Host, "T");
    Box->AddField(Field(1, "A", engine::fldZSTRING, 0, 5));
    engine::RINTDesc Odd = Constraint("X", rintMASTER, "O.DB", {1});
    Odd.eType = static_cast<engine::RINTType>(7);
    Box->AddRefIntegrity(Odd);
    // The unknown kind is counted on the left like a master, so the body starts at x 8 and the
    // strip before it has to stay background.
    EXPECT_EQ(Box->LeftMargin(), 8);
    const QImage Image = Painted(Box);
    EXPECT_TRUE(Differences(Image, TextAlone(200, 200, clAqua, {0, 0}, "", MapFont()),
                            Area(0, 0, 8, Box->GetHeight()))
                    .isNull());
}

TEST_F(TablePaintDrawTest, SmallerZoomsScaleHeadsColumnsAndDots) {
    TTablePaint* Box = BracketBox();
    struct Case {
        double Zoom;
        int Col, Aw, Half;
    };
    // At zoom 1 a column is 8 wide and a head 6 wide and 3 high. Scaled and rounded, a half gives
    // 4, 3 and Round(1.5) = 2; a quarter gives 2, Round(1.5) = 2 and Round(0.75) = 1.
    for (const Case C : {Case{0.5, 4, 3, 2}, Case{0.25, 2, 2, 1}}) {
        SCOPED_TRACE(C.Zoom);
        ZoomFactor = C.Zoom;
        MapFontSize = Round(C.Zoom * BaseFontSize);
        Box->ApplyZoom(1.0, C.Zoom);
        Host.CrossPoints = false;
        const QImage Image = Painted(Box);
        // Field 3 is alone in its constraint, so no vertical line gets into the area where its
        // head is measured.
        const TPoint P = Box->RightAttachPoint(3);
        EXPECT_EQ(P.y, Round(3 * LineUnit / 2.0) + 3 * LineUnit * 3);
        // The second dependent column ends at the box's right edge.
        EXPECT_TRUE(Drawn(Image, P, {P.x + 2 * C.Col, P.y}));
        EXPECT_EQ(P.x + 2 * C.Col, Box->GetWidth());
        EXPECT_EQ(PixelAt(Image, P.x + 2 * C.Col, P.y), clAqua);
        const QRect Head =
            InkBounds(Image, Area(P.x, P.y - C.Half - 2, P.x + C.Aw + 2, P.y), clBlack);
        EXPECT_EQ(Head.top(), P.y - C.Half);
        EXPECT_EQ(Head.right(), P.x + C.Aw);

        // Cross points of radius 1: two pixels, one of them on the bracket's own line.
        Host.CrossPoints = true;
        const TPoint A = Box->RightAttachPoint(1);
        const TPoint B = Box->RightAttachPoint(2);
        const TPoint M = Box->LeftAttachPoint(1);
        EXPECT_TRUE(
            DiffersOnlyIn(Image, Painted(Box),
                          {CrossPoint(A.x + C.Col - 1, A.y + Round((B.y - A.y + 2) * 0.5), 1),
                           CrossPoint(M.x - C.Col + 1, M.y + 1, 1),
                           CrossPoint(P.x + 2 * C.Col - 1, P.y + 1, 1)}));
    }
}

TEST_F(TablePaintDrawTest, SelectedBoxTurnsFrameAndLinesOliveButNotItsText) {
    TTablePaint* Box = BracketBox();
    const QImage Plain = Painted(Box);
    Host.SelectedBoxes = {Box};
    const QImage Image = Painted(Box);
    // The dotted frame, two pixels wide, runs one pixel in from the plain one.
    const QRect LeftEdge = InkBounds(Image, Area(8, 2, 12, 22), clOlive);
    EXPECT_FALSE(LeftEdge.isNull());
    EXPECT_GE(LeftEdge.left(), 8);
    EXPECT_LE(LeftEdge.right(), 10);
    EXPECT_TRUE(InkBounds(Image, Area(8, 2, 12, 22), clBlack).isNull());
    EXPECT_TRUE(Drawn(Image, {12, 24}, {130, 24}, clOlive)) << "title line";
    EXPECT_TRUE(Drawn(Image, {12, 48}, {130, 48}, clOlive)) << "separator";
    EXPECT_TRUE(Drawn(Image, {82, 26}, {82, 46}, clOlive)) << "type column";
    EXPECT_TRUE(Drawn(Image, {143, 37}, {143, 60}, clOlive)) << "bracket";
    const QRect Head = InkBounds(Image, Area(136, 30, 143, 36), clOlive);
    EXPECT_EQ(Head.top(), 33);
    EXPECT_EQ(Head.right(), 142);
    // The texts are as black as on a box that is not selected.
    for (QRect Text : {Area(12, 2, 130, 22), Area(12, 26, 80, 46), Area(84, 50, 130, 70)})
        EXPECT_TRUE(Differences(Image, Plain, Text).isNull());
}

TEST_F(TablePaintDrawTest, WithoutConstraintsTheBodyFillsTheBox) {
    TTablePaint* Box = FixedMetricBox(Host, "T");
    Box->AddField(Field(1, "A", engine::fldZSTRING, 0, 5));
    const int W = Box->GetWidth();
    const QImage Image = Painted(Box);
    EXPECT_TRUE(Drawn(Image, {0, 0}, {0, Box->GetHeight()}));
    EXPECT_TRUE(Drawn(Image, {W - 1, 0}, {W - 1, Box->GetHeight()}));
    EXPECT_EQ(PixelAt(Image, 1, 40), clWhite);
    EXPECT_EQ(PixelAt(Image, W - 2, 40), clWhite);
    EXPECT_EQ(PixelAt(Image, W, 40), clAqua);
}

// The box on a real scroll box: what reaches the backing image.
class TablePaintScreenTest : public TablePaintDrawTest {
protected:
    void SetUp() override {
        TablePaintDrawTest::SetUp();
        Host.ScrollBox->SetColor(clAqua);
        Host.ScrollBox->resize(400, 300);
        Host.ScrollBox->show();
        // The show and resize events have to be handled and the first painting done before a case
        // reads the backing image.
        QApplication::processEvents();
        Host.ScrollBox->Update();
    }

    platform::TColor Pixel(int X, int Y) const {
        return platform::QColorToColor(Host.ScrollBox->BackingImage().pixelColor(X, Y));
    }
};

TEST_F(TablePaintScreenTest, DisabledPaintingLeavesTheSurfaceAsItWas) {
    TTablePaint* Box = BracketBox();
    Box->SetBounds(40, 40, Box->GetWidth(), Box->GetHeight());
    Box->SetPaintEnabled(false);
    Host.ScrollBox->Repaint();
    EXPECT_EQ(Pixel(40 + 60, 40 + 60), clAqua);
    EXPECT_EQ(Pixel(40 + 60, 40 + 10), clAqua);

    Box->SetPaintEnabled(true);
    Host.ScrollBox->Repaint();
    EXPECT_EQ(Pixel(40 + 8 + 1, 40 + 60), clWhite) << "body";
    EXPECT_EQ(Pixel(40 + 8 + 1, 40 + 10), clGray) << "title row";
    EXPECT_EQ(Pixel(40 + 8, 40 + 60), clBlack) << "frame";
    EXPECT_EQ(Pixel(40 + 4, 40 + 60), clAqua) << "margin";
    EXPECT_EQ(Pixel(40 + 136 + 4, 40 + 36), clBlack) << "arrow head";
}

TEST_F(TablePaintScreenTest, ANewBoxDrawsNothingBeforeItIsPlaced) {
    TTablePaint* First = BracketBox();
    TTablePaint* Second = BracketBox();
    // The earlier boxes are moved out of the top left corner, because that is where a new box
    // stands before it is placed and where stray drawing would show.
    First->SetBounds(200, 100, First->GetWidth(), First->GetHeight());
    Second->SetBounds(200, 200, Second->GetWidth(), Second->GetHeight());
    Host.ScrollBox->Repaint();
    // While loading several tables the earlier boxes are selected.
    Host.SelectedBoxes = {First, Second};
    auto* Box = new TTablePaint(Host, TableProps("NEW"), Host.ScrollBox.get());
    EXPECT_GT(Box->GetWidth(), 0);
    EXPECT_EQ(Pixel(2, 2), clAqua);
    EXPECT_EQ(Pixel(Box->GetWidth() / 2, 10), clAqua);
}

TEST_F(TablePaintScreenTest, RepaintingPartOfABoxRedrawsTheRowsInIt) {
    TTablePaint* Box = BracketBox();
    Box->SetBounds(40, 40, Box->GetWidth(), Box->GetHeight());
    Host.ScrollBox->Repaint();
    const QImage Whole = Host.ScrollBox->BackingImage().copy();
    // The second field's row only, down from a few pixels into it.
    const platform::TRect Row{40, 40 + 48 + 3, 40 + 152, 40 + 72};
    Host.ScrollBox->Invalidate(Row, true);
    Host.ScrollBox->Update();
    EXPECT_EQ(Host.ScrollBox->BackingImage(), Whole);
}

TEST_F(TablePaintDrawTest, DragOutlineIsInvertedAndDrawingItTwiceErasesIt) {
    TTablePaint* Box = BracketBox();
    Box->SetBounds(37, 21, Box->GetWidth(), Box->GetHeight());
    Host.SelectedBoxes = {Box};
    Host.Snap = true;
    Host.HorzPos = 100;
    Box->SetDragging(true);
    // The pen gets a mode other than the inverting one, so the check after Paint shows that it is
    // put back.
    Host.Surface.Pen.Mode = platform::pmCopy;
    const QImage Before = Host.Surface.Image().copy();

    Box->Paint();
    const QImage Outline = Host.Surface.Image().copy();
    EXPECT_EQ(Host.Surface.Pen.Mode, platform::pmCopy);
    // Surface x 137 snaps down to 136, y 21 to 16: the body spans x 144 to 272.
    // Inverted lines cancel where they cross, so each is looked at between crossings.
    EXPECT_TRUE(Drawn(Outline, {144, 17}, {144, 40}));
    // Offsets are those of the painted box moved by (136, 16): the right edge is 135 + 136 = 271,
    // the bottom 95 + 16 = 111 and the type column 82 + 136 = 218.
    EXPECT_TRUE(Drawn(Outline, {271, 17}, {271, 40}));
    EXPECT_TRUE(Drawn(Outline, {145, 16}, {271, 16}));
    EXPECT_TRUE(Drawn(Outline, {145, 111}, {218, 111}));
    // The unsnapped body would begin at 137 + 8 = 145.
    EXPECT_EQ(PixelAt(Outline, 145, 30), clWhite) << "no frame where the box is unsnapped";
    EXPECT_TRUE(Drawn(Outline, {145, 40}, {218, 40})) << "title line";
    EXPECT_TRUE(Drawn(Outline, {145, 64}, {218, 64})) << "separator";
    EXPECT_TRUE(Drawn(Outline, {218, 41}, {218, 64})) << "type column";
    const QRect Head = InkBounds(Outline, Area(272, 44, 279, 52), clBlack);
    EXPECT_EQ(Head.top(), 52 - 3) << "arrow head";
    EXPECT_EQ(Head.right(), 272 + 6) << "arrow head";
    // No text and no fill: the inside of the rows is as it was.
    EXPECT_TRUE(Differences(Outline, Before, Area(146, 18, 216, 39)).isNull());
    EXPECT_TRUE(Differences(Outline, Before, Area(146, 42, 216, 63)).isNull());

    // Inverting the same pixels again gives back the old ones, so an outline can be removed
    // without storing what was under it.
    Box->Paint();
    EXPECT_EQ(Host.Surface.Image(), Before);

    // The cross points are inverted with the rest.
    Host.CrossPoints = true;
    Box->Paint();
    const QRect Dots[] = {CrossPoint(279, 65, 2), CrossPoint(137, 53, 2), CrossPoint(287, 101, 2)};
    EXPECT_TRUE(DiffersOnlyIn(Outline, Host.Surface.Image(), {Dots[0], Dots[1], Dots[2]}));
    for (const QRect& Dot : Dots)
        EXPECT_FALSE(Differences(Outline, Host.Surface.Image(), Dot).isNull());
    Box->Paint();
    EXPECT_EQ(Host.Surface.Image(), Before);
}

TEST_F(TablePaintDrawTest, GroupOutlineIsTheFrameAndTheTitleLine) {
    TTablePaint* Box = BracketBox();
    Box->SetBounds(40, 24, Box->GetWidth(), Box->GetHeight());
    Host.SelectedBoxes = {Box, FixedMetricBox(Host, "OTHER")};
    Box->SetDragging(true);
    const QImage Before = Host.Surface.Image().copy();
    Box->Paint();
    const QImage& Outline = Host.Surface.Image();
    // The body runs from 40 + 8 = 48 to 176, and the title line lies at 24 + 24 = 48. The last
    // area below covers the right margin, where the brackets would be.
    EXPECT_TRUE(Drawn(Outline, {48, 25}, {48, 48}));
    EXPECT_TRUE(Drawn(Outline, {49, 48}, {175, 48})) << "title line";
    // No separators, type column or brackets.
    EXPECT_TRUE(Differences(Outline, Before, Area(49, 49, 175, 119)).isNull());
    EXPECT_TRUE(Differences(Outline, Before, Area(176, 24, 200, 120)).isNull());
}

TEST_F(TablePaintDrawTest, BeforeItsLinksExistALoneSelectedBoxIsItsOutline) {
    TTablePaint* Box = BracketBox();
    // Takes back what BracketBox switched on. The box is not being dragged here, so the missing
    // links alone bring the outline onto the host's surface.
    Box->SetLinksShown(false);
    Host.SelectedBoxes = {Box};
    const QImage Before = Host.Surface.Image().copy();
    Box->Paint();
    EXPECT_FALSE(Differences(Host.Surface.Image(), Before).isNull());
    Box->Paint();
    ASSERT_EQ(Host.Surface.Image(), Before);

    // With its links the box draws itself, on its own canvas.
    Box->SetLinksShown(true);
    Box->Paint();
    EXPECT_EQ(Host.Surface.Image(), Before);
}

} // namespace
