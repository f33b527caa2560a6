/*
 * Checks type codes and rounding first, then how a table box measures itself, scales with the
 * zoom, records its place on the map and behaves while it is dragged. Exact sizes are worked out
 * from characters 6 pixels wide; where real fonts are used, results are compared with each other
 * instead. The zoom, the font size and the line units are globals, and the test host supplies
 * scroll position, selection and drawing surface, so a case sets up a box's situation by changing
 * these around its calls.
 */
#include "TestMapHost.h"
#include "diagram/TypeCodes.h"

#include <gtest/gtest.h>

using engine::rintDEPENDENT;
using engine::rintMASTER;

namespace {

// The map metrics outlive a single test, so they are reset on both sides: a case that ends at zoom
// 0.25 must not shrink the next one.
class TablePaintTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMapMetrics(); }
    void TearDown() override { ResetMapMetrics(); }

    // Title "T1"; NAME A(20), FLAG B(1): the type column is "A20    ()" (9 characters).
    TTablePaint* TwoFieldBox() {
        TTablePaint* Box = FixedMetricBox(Host, "T1");
        Box->AddField(Field(1, "NAME", engine::fldZSTRING, 0, 20));
        Box->AddField(Field(2, "FLAG", engine::fldBOOL, 0, 1));
        return Box;
    }

    TTestMapHost Host;
};

TEST(TypeCodes, TypesAndSubtypes) {
    struct Case {
        int Type, SubType;
        const char* Code;
    };
    // The subtype counts only together with the right type: 21 turns type 7 into Money but leaves
    // type 3 at BL, and 22 gives Memo for type 3 but changes nothing for type 6. Types outside the
    // table, such as 17 and 0x101, give an empty code, while type 0 gives a question mark.
    const Case Cases[] = {
        {0, 0, "?"},      {1, 0, "A"},      {2, 0, "D"},     {3, 0, "BL"},   {3, 21, "BL"},
        {4, 0, "B"},      {5, 0, "SI"},     {6, 0, "I"},     {7, 0, "F"},    {8, 0, "BCD"},
        {9, 0, "FNB"},    {10, 0, "T"},     {11, 0, "TS"},   {12, 0, "USI"}, {13, 0, "UI"},
        {14, 0, "IEEE"},  {15, 0, "LPVB"},  {16, 0, "Look"}, {17, 0, ""},    {0x101, 0, ""},
        {7, 21, "Money"}, {3, 22, "Memo"},  {3, 23, "Bin"},  {3, 24, "FT"},  {3, 25, "OLE"},
        {3, 26, "GO"},    {3, 27, "dBOLE"}, {3, 28, "TBD"},  {1, 1, "PSW"},  {6, 29, "I+"},
        {6, 22, "I"},     {17, 22, ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FieldTypeCode(C.Type, C.SubType), QString::fromLatin1(C.Code))
            << C.Type << "/" << C.SubType;
}

TEST(MapMetrics, RoundingAndUnits) {
    EXPECT_EQ(RoundUpToMultiple(74, 8), 80);
    EXPECT_EQ(RoundUpToMultiple(80, 8), 80);
    EXPECT_EQ(RoundUpToMultiple(1, 8), 8);
    EXPECT_EQ(RoundUpToMultiple(0, 8), 0);
    // Halves go to the even neighbour, so 6.5 gives 6 and 7.5 gives 8. The placement case below
    // depends on this when it puts map x 13 at 6.
    EXPECT_EQ(Round(6.5), 6);
    EXPECT_EQ(Round(7.5), 8);
    EXPECT_EQ(Round(-0.5), 0);
    EXPECT_EQ(UnitForZoom(1.0), 8);
    EXPECT_EQ(UnitForZoom(0.5), 4);
    EXPECT_EQ(UnitForZoom(0.25), 2);
}

TEST_F(TablePaintTest, EntriesKeepTheDescriptorWithTheFlagWord) {
    TTablePaint* Box = FixedMetricBox(Host, "T1");
    EXPECT_EQ(Box->AddField(Field(1, "ID", engine::fldINT32, 0, 0, ffKey | ffAscending)), 0);
    EXPECT_EQ(Box->AddField(Field(2, "MEMO", engine::fldBLOB, engine::fldstMEMO, 1)), 1);
    const TFieldEntry& Id = Box->FieldEntry(0);
    EXPECT_EQ(Id.Name(), "ID");
    EXPECT_EQ(Id.TypeCode, "I");
    EXPECT_EQ(Id.SizeText, "0");
    EXPECT_EQ(Id.Flags(), ffKey | ffAscending);
    EXPECT_EQ(Id.Desc.iUnUsed[1], 0);
    EXPECT_EQ(Box->FieldEntry(1).TypeCode, "Memo");
    EXPECT_EQ(Box->FieldEntry(1).SizeText, "1");
    EXPECT_EQ(Box->AddRefIntegrity(Constraint("R1", rintDEPENDENT, "M.DB", {1})), 0);
    EXPECT_EQ(Box->AddRefIntegrity(Constraint("R2", rintMASTER, "D.DB", {1})), 1);
    EXPECT_EQ(Box->Title(), "T1");
}

TEST_F(TablePaintTest, TableWithoutFieldsIsOneRowAsWideAsTheTitle) {
    auto* Box = new TTablePaint(Host, TableProps("EMPTY"), Host.ScrollBox.get());
    EXPECT_GT(Box->GetWidth(), 0);
    EXPECT_EQ(Box->GetWidth(), RoundUpToMultiple(Box->ContentWidth(*Box->Canvas()), 8));
    EXPECT_EQ(Box->GetHeight(), 24);

    Box->Canvas()->UseFixedTextMetrics(6, 13);
    // Six spaces, the title, the text margin, no type column: 36 + 30 + 8 = 74.
    EXPECT_EQ(Box->ContentWidth(*Box->Canvas()), 74);
    EXPECT_EQ(Box->TypeColumnWidth(*Box->Canvas()), 0);
    // Zooming from 1 to 1 scales nothing but measures the box again with the fixed metrics just
    // set; 74 is then rounded up to 80.
    Box->ApplyZoom(1.0, 1.0);
    EXPECT_EQ(Box->GetWidth(), 80);
    EXPECT_EQ(Box->GetHeight(), 24);
}

TEST_F(TablePaintTest, WidthFromNamesTypesAndMargins) {
    TTablePaint* Box = TwoFieldBox();
    EXPECT_EQ(Box->TypeColumnWidth(*Box->Canvas()), 54);
    // Six characters before the name, NAME itself, the text margin and the type column add up to
    // 122, and 128 is the next multiple of 8. The height is three rows of 24, title included.
    EXPECT_EQ(Box->ContentWidth(*Box->Canvas()), 36 + 24 + 8 + 54);
    EXPECT_EQ(Box->GetWidth(), 128);
    EXPECT_EQ(Box->GetHeight(), 72);

    Box->AddRefIntegrity(Constraint("D1", rintDEPENDENT, "A.DB", {1}));
    Box->AddRefIntegrity(Constraint("M1", rintMASTER, "B.DB", {2}));
    Box->AddRefIntegrity(Constraint("D2", rintDEPENDENT, "C.DB", {2}));
    // Each dependent constraint takes 8 pixels on the right and the master one 8 on the left, so
    // 122 grows to 146 and rounds up to 152.
    EXPECT_EQ(Box->RightMargin(), 16);
    EXPECT_EQ(Box->LeftMargin(), 8);
    EXPECT_EQ(Box->GetWidth(), RoundUpToMultiple(122 + 24, 8));
    EXPECT_EQ(Box->GetHeight(), 72);
}

TEST_F(TablePaintTest, SizeOneIsMeasuredWithoutItsNumber) {
    TTablePaint* Box = FixedMetricBox(Host, "T");
    Box->AddField(Field(1, "LONGFIELDNAME", engine::fldBLOB, engine::fldstGRAPHIC, 1));
    // "GO" and two spaces.
    EXPECT_EQ(Box->TypeColumnWidth(*Box->Canvas()), 24);
    Box->AddField(Field(2, "N", engine::fldINT16, 0, 0));
    // "SI0    ()".
    EXPECT_EQ(Box->TypeColumnWidth(*Box->Canvas()), 54);
}

TEST_F(TablePaintTest, ZoomScalesTheSizeAtZoomOneAndComesBackExactly) {
    TTablePaint* Box = TwoFieldBox();
    Box->AddRefIntegrity(Constraint("D1", rintDEPENDENT, "A.DB", {1}));
    Box->AddRefIntegrity(Constraint("D2", rintDEPENDENT, "C.DB", {2}));
    Box->AddRefIntegrity(Constraint("M1", rintMASTER, "B.DB", {2}));
    const int W1 = Box->GetWidth();
    ASSERT_EQ(W1, 152);

    struct Step {
        double Zoom;
        int Width, Height, Left, Right, Unit;
    };
    // Sizes are the zoom times the size at zoom 1, as in 152 * 0.25 = 38. The steps jump straight
    // from 0.25 and 0.5 back to 1, where an error kept from a smaller zoom would show up as a
    // width other than 152.
    const Step Steps[] = {
        {0.5, 76, 36, 4, 8, 4}, {0.25, 38, 18, 2, 4, 2},  {1.0, 152, 72, 8, 16, 8},
        {0.5, 76, 36, 4, 8, 4}, {1.0, 152, 72, 8, 16, 8},
    };
    double Old = 1.0;
    for (const Step& S : Steps) {
        MapFontSize = Round(S.Zoom * BaseFontSize);
        Box->ApplyZoom(Old, S.Zoom);
        ZoomFactor = Old = S.Zoom;
        EXPECT_EQ(Box->GetWidth(), S.Width) << S.Zoom;
        EXPECT_EQ(Box->GetHeight(), S.Height) << S.Zoom;
        EXPECT_EQ(Box->LeftMargin(), S.Left) << S.Zoom;
        EXPECT_EQ(Box->RightMargin(), S.Right) << S.Zoom;
        EXPECT_EQ(LineUnit, S.Unit);
        EXPECT_EQ(WidthUnit, S.Unit);
        EXPECT_EQ(TextMargin, S.Unit);
        EXPECT_EQ(MapFontSize, Round(S.Zoom * BaseFontSize)) << "the map font size is kept";
    }
}

TEST_F(TablePaintTest, MapPositionFollowsScrollAndZoom) {
    TTablePaint* Box = TwoFieldBox();
    ZoomFactor = 0.5;
    Host.HorzPos = 100;
    Box->SetLeft(20);
    // The scroll position is added before the zoom is divided out: (20 + 100) / 0.5 = 240, and
    // below (5 + 10) / 0.5 = 30.
    EXPECT_EQ(Box->MapX(), 240);
    EXPECT_EQ(Box->Left(), 20);
    Host.VertPos = 10;
    Box->SetTop(5);
    EXPECT_EQ(Box->MapY(), 30);

    // Map x 13 placed at zoom 0.5 is Round(6.5) = 6, which reads back as 12.
    Host.HorzPos = 0;
    Box->SetLeft(Round(13 * 0.5));
    EXPECT_EQ(Box->Left(), 6);
    EXPECT_EQ(Box->MapX(), 12);
    Box->SetBounds(7, 9, Box->GetWidth(), Box->GetHeight());
    // VertPos is still 10 here, so y gives (9 + 10) / 0.5 = 38 while x gives 7 / 0.5 = 14.
    EXPECT_EQ(Box->MapX(), 14);
    EXPECT_EQ(Box->MapY(), 38);
}

TEST_F(TablePaintTest, WhileDraggedAloneTheControlStaysAndTheLogicalBoundsMove) {
    TTablePaint* Box = TwoFieldBox();
    Box->SetLinksShown(true);
    Box->SetBounds(40, 48, Box->GetWidth(), Box->GetHeight());
    // The logical bounds part from the control's own only while the box is dragged as the sole
    // selected one; a second selected box ends the split further down.
    Host.SelectedBoxes = {Box};
    Box->SetDragging(true);
    const QImage Before = Host.Surface.Image().copy();

    Box->SetBounds(64, 80, Box->GetWidth(), Box->GetHeight());
    EXPECT_EQ(Box->Left(), 40);
    EXPECT_EQ(Box->Top(), 48);
    EXPECT_EQ(Box->GetLeft(), 64);
    EXPECT_EQ(Box->GetTop(), 80);
    EXPECT_EQ(Box->MapX(), 40) << "the map position waits for the drop";
    // The outline went to the new logical place at once, and only there.
    const QImage& Surface = Host.Surface.Image();
    EXPECT_EQ(Surface.pixelColor(64, 80 + 10), QColor(Qt::black));
    EXPECT_EQ(Surface.pixelColor(64 + 10, 80), QColor(Qt::black));
    EXPECT_EQ(Surface.pixelColor(40, 48 + 10), QColor(Qt::white));
    // Scans the whole surface for changed pixels. None may lie left of or above the new place, so
    // the move has neither drawn nor erased anything around the old top left corner.
    for (int Y = 0; Y < Surface.height(); ++Y)
        for (int X = 0; X < Surface.width(); ++X)
            if (Surface.pixel(X, Y) != Before.pixel(X, Y)) {
                ASSERT_GE(X, 64);
                ASSERT_GE(Y, 80);
            }

    // In a group the getters give the control's own bounds.
    auto* Other = FixedMetricBox(Host, "T2");
    Host.SelectedBoxes = {Box, Other};
    EXPECT_EQ(Box->GetLeft(), 40);

    Host.SelectedBoxes = {Box};
    // The drop reads the logical place while the drag is still on, then ends the drag, and only
    // then sets the bounds, so that this time the control itself moves.
    const int Left = Box->GetLeft();
    const int Top = Box->GetTop();
    Box->SetDragging(false);
    Box->SetBounds(Left, Top, Box->GetWidth(), Box->GetHeight());
    EXPECT_EQ(Box->Left(), 64);
    EXPECT_EQ(Box->MapX(), 64);
}

TEST_F(TablePaintTest, ScrollingKeepsTheLogicalBoundsOnTheControl) {
    Host.ScrollBox->resize(300, 200);
    TTablePaint* Far = FixedMetricBox(Host, "FAR");
    // A box far to the right gives the 300 pixel wide scroll box something to scroll over. The
    // position reached is read back below, not assumed to be 50.
    Far->SetLeft(2000);
    TTablePaint* Box = TwoFieldBox();
    Box->SetLeft(100);
    Host.ScrollBox->ScrollTo(50, 0);
    const int Scrolled = Host.ScrollBox->HorzScrollBar().Position();
    ASSERT_GT(Scrolled, 0);
    EXPECT_EQ(Box->Left(), 100 - Scrolled);
    // A drag that starts now starts from where the control is.
    Host.SelectedBoxes = {Box};
    Box->SetDragging(true);
    EXPECT_EQ(Box->GetLeft(), Box->Left());
}

TEST_F(TablePaintTest, FontFittingStopsAtSizeOne) {
    platform::TFixedCanvas Canvas;
    // Fixed widths never shrink with the size, so only the lower limit ends the search.
    EXPECT_EQ(FitMapFont(Canvas, 1.0, 0.25), 0.25);
    EXPECT_EQ(ZoomFactor, 0.25);
    EXPECT_EQ(MapFontSize, 1);
    EXPECT_EQ(Canvas.Font.Size, 1);
}

TEST_F(TablePaintTest, FontFittingKeepsRealTextWithinTheZoom) {
    platform::TImageCanvas Canvas(100, 100);
    const QString Sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVXZabcdefghijklmnopqrstuvxz");
    ApplyBaseFont(Canvas);
    const platform::TSize Base = Canvas.TextExtent(Sample);
    for (double Zoom : {1.0, 0.5, 0.25}) {
        EXPECT_EQ(FitMapFont(Canvas, 1.0, Zoom), Zoom);
        EXPECT_GE(MapFontSize, 1);
        EXPECT_LE(MapFontSize, Round(Zoom * BaseFontSize));
        Canvas.Font.Size = MapFontSize;
        const platform::TSize Fitted = Canvas.TextExtent(Sample);
        // At size 1 the search has nowhere left to go, so the text may be larger than the zoom
        // allows and the ratios are not checked.
        if (MapFontSize > 1) {
            EXPECT_LE(static_cast<double>(Fitted.cx) / Base.cx, Zoom);
            EXPECT_LE(static_cast<double>(Fitted.cy) / Base.cy, Zoom);
        }
        if (MapFontSize < Round(Zoom * BaseFontSize)) {
            // One size larger would not have fitted.
            Canvas.Font.Size = MapFontSize + 1;
            const platform::TSize Larger = Canvas.TextExtent(Sample);
            EXPECT_TRUE(static_cast<double>(Larger.cx) / Base.cx > Zoom ||
                        static_cast<double>(Larger.cy) / Base.cy > Zoom);
        }
    }
}

} // namespace
