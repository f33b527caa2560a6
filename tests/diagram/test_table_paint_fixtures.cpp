/*
 * Loads tables from the joins fixtures and checks that boxes built from real constraints and
 * indexes obey the same rules as hand-made ones. Real text widths depend on the installed fonts,
 * so box sizes are tested as relations, while canvases with fixed metrics serve the comparisons of
 * marks, types and brackets. The zoom cases fit the shared map font first and then rescale the
 * boxes. The last case paints its boxes together on a scroll box and samples chosen pixels.
 */
#include "FixtureBoxes.h"
#include "Pixels.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

using platform::TPoint;

namespace {

const char* const JoinsTables[] = {"A.db",   "B.db",        "C.DB",       "fk1.db",        "fk4.db",
                                   "two.db", "multiple.db", "primary.db", "to_multiple.db"};

class TablePaintFixtureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp at once and the test body is not run, so missing fixtures are
        // reported as skipped cases, not failed ones.
        if (!HaveJoins())
            GTEST_SKIP() << "fixtures not found at " << JoinsFolder().toStdString();
        ResetMapMetrics();
    }
    void TearDown() override { ResetMapMetrics(); }

    // EXPECT_NE notes the failure but goes on, so the result can be null and callers assert on it
    // before they use the box.
    TTablePaint* Load(const char* Name) {
        TTablePaint* Box = LoadFixtureBox(Host, QString::fromLatin1(Name));
        EXPECT_NE(Box, nullptr) << Name;
        return Box;
    }

    static int Count(const TTablePaint& Box, engine::RINTType Type) {
        return static_cast<int>(
            std::count_if(Box.RefIntegrities().begin(), Box.RefIntegrities().end(),
                          [Type](const engine::RINTDesc& D) { return D.eType == Type; }));
    }

    TTestMapHost Host;
};

TEST_F(TablePaintFixtureTest, MarginsAndSizesFollowTheEnginesConstraints) {
    struct Case {
        const char* Name;
        int Dependent, Master;
    };
    for (const Case C : {Case{"C.DB", 2, 0}, Case{"A.db", 0, 1}, Case{"multiple.db", 2, 1},
                         Case{"primary.db", 0, 5}, Case{"fk4.db", 1, 0}}) {
        TTablePaint* Box = Load(C.Name);
        ASSERT_NE(Box, nullptr);
        EXPECT_EQ(Count(*Box, engine::rintDEPENDENT), C.Dependent) << C.Name;
        EXPECT_EQ(Count(*Box, engine::rintMASTER), C.Master) << C.Name;
        EXPECT_EQ(Box->RightMargin(), 8 * C.Dependent) << C.Name;
        EXPECT_EQ(Box->LeftMargin(), 8 * C.Master) << C.Name;
        EXPECT_GT(Box->FieldCount(), 0) << C.Name;
        EXPECT_EQ(Box->GetHeight(), 24 * (Box->FieldCount() + 1)) << C.Name;
        const int Content = Box->ContentWidth(*Box->Canvas());
        // Each constraint adds a column of 8. For multiple.db that is 16 on the right and 8 on the
        // left, and the sum with the content is rounded up to a multiple of 8.
        EXPECT_EQ(Box->GetWidth(),
                  RoundUpToMultiple(Content + Box->LeftMargin() + Box->RightMargin(), 8))
            << C.Name;
        EXPECT_FALSE(Box->Title().isEmpty()) << C.Name;
    }
}

TEST_F(TablePaintFixtureTest, KeyFieldsAreMarkedFromTheIndexes) {
    TTablePaint* Box = Load("two.db");
    ASSERT_NE(Box, nullptr);
    // two.db: ID1 and ID2 (long integers) make the key, then Name A3.
    ASSERT_EQ(Box->FieldCount(), 3);
    EXPECT_TRUE(Box->FieldEntry(0).Flags() & ffKey);
    EXPECT_FALSE(Box->FieldEntry(2).Flags() & (ffKey | ffIndexed));
    EXPECT_EQ(Box->FieldEntry(0).TypeCode, "I");
    EXPECT_EQ(Box->FieldEntry(2).TypeCode, "A");
    EXPECT_EQ(Box->FieldEntry(2).SizeText, "3");
    EXPECT_EQ(Box->FieldEntry(2).Name(), "Name");

    // The key field shows a mark, the plain one none; both types end at the right.
    platform::TFixedCanvas Canvas(200, 48);
    ApplyMapFont(Canvas);
    // The type column is measured with the canvas that will draw it and counted back from the
    // right edge, where DrawFieldLine puts it. The mark strip below is three characters of 6
    // pixels.
    const int TypeX = 200 - Box->TypeColumnWidth(Canvas);
    const int MarkWidth = 3 * 6;
    Box->DrawFieldLine(Canvas, 0, {0, 0, 200, 24}, 0, 0);
    Box->DrawFieldLine(Canvas, 0, {0, 24, 200, 48}, 2, 0);
    const QImage& Rows = Canvas.Image();
    EXPECT_FALSE(InkBounds(Rows, Area(0, 0, MarkWidth, 24), platform::clBlack).isNull());
    EXPECT_TRUE(InkBounds(Rows, Area(0, 24, MarkWidth, 48), platform::clBlack).isNull());
    platform::TFont Font = Canvas.Font;
    Font.Color = platform::clBlack;
    for (const auto& [Text, Y] : {std::pair{" I (0)", 0}, {" A (3)", 24}})
        EXPECT_TRUE(Differences(Rows, TextAlone(200, 48, platform::clWhite, {TypeX, Y}, Text, Font),
                                Area(TypeX, Y, 200, Y + 24))
                        .isNull())
            << Text;
}

TEST_F(TablePaintFixtureTest, ACompositeForeignKeyDrawsOneBracketOverItsFields) {
    TTablePaint* Box = Load("fk4.db");
    ASSERT_NE(Box, nullptr);
    ASSERT_EQ(Box->RefIntegrities().size(), 1u);
    const engine::RINTDesc& D = Box->RefIntegrities()[0];
    ASSERT_EQ(D.iFldCount, 2);
    Box->SetLinksShown(true);
    const auto Painted = [&] {
        platform::TFixedCanvas Canvas(400, 400);
        ApplyMapFont(Canvas);
        Box->PaintTo(Canvas);
        return Canvas.Image().copy();
    };
    Host.CrossPoints = false;
    const QImage Plain = Painted();
    Host.CrossPoints = true;
    const QImage Crossed = Painted();
    // Field numbers in a constraint start at 1, and row 0 of the box is the title, so they go into
    // the attach points without adjustment.
    const TPoint A = Box->RightAttachPoint(D.aiThisTabFld[0]);
    const TPoint B = Box->RightAttachPoint(D.aiThisTabFld[1]);
    const int X = A.x + 8 - 1;
    // Taking the smaller and larger y makes the check independent of the order in which the
    // constraint names its fields.
    const int Top = std::min(A.y, B.y);
    const int Bottom = std::max(A.y, B.y);
    for (int Y = Top; Y < Bottom; ++Y)
        EXPECT_EQ(PixelAt(Plain, X, Y), platform::clBlack) << Y;
    // A head at each field, its tip on the body's edge.
    for (const TPoint Tip : {A, B})
        EXPECT_EQ(
            InkBounds(Plain, Area(Tip.x, Tip.y - 6, Tip.x + 7, Tip.y), platform::clBlack).top(),
            Tip.y - 3);
    // One cross point, in the middle of the bracket.
    const int Cy = Top + Round((Bottom - Top + 2) * 0.5);
    // The dot covers four columns and three rows. For fields in neighbouring rows, 24 apart, its
    // centre is Round(26 * 0.5) = 13 below the upper one.
    EXPECT_TRUE(DiffersOnlyIn(Plain, Crossed, {Area(X - 2, Cy - 2, X + 2, Cy + 1)}));
}

TEST_F(TablePaintFixtureTest, ZoomRoundTripsWithRealTextMetrics) {
    std::vector<TTablePaint*> Boxes;
    std::vector<std::pair<int, int>> Full;
    for (const char* Name : JoinsTables) {
        TTablePaint* Box = Load(Name);
        ASSERT_NE(Box, nullptr);
        Boxes.push_back(Box);
        // The sizes at zoom 1 are the reference for every later step, so rounding errors that add
        // up would be noticed.
        Full.emplace_back(Box->GetWidth(), Box->GetHeight());
    }
    platform::TImageCanvas Measure(10, 10);
    double Old = 1.0;
    for (double Zoom : {0.5, 0.25, 1.0, 0.25, 1.0}) {
        // Fitting comes before the rescaling, since it sets the font size and zoom that all the
        // boxes share.
        FitMapFont(Measure, Old, Zoom);
        for (size_t I = 0; I < Boxes.size(); ++I) {
            Boxes[I]->ApplyZoom(Old, Zoom);
            EXPECT_EQ(Boxes[I]->GetWidth(), Round(Zoom * Full[I].first)) << JoinsTables[I];
            EXPECT_EQ(Boxes[I]->GetHeight(), Round(Zoom * Full[I].second)) << JoinsTables[I];
        }
        Old = Zoom;
    }
}

// The joins tables on a real surface at each zoom, with the view options on and off. The
// pixels checked are the ones whose places the geometry fixes; set MORKALINE_RENDER_DIR to
// keep the pictures.
TEST_F(TablePaintFixtureTest, RenderedBoxesShowBodiesTitlesAndArrowHeads) {
    platform::TScrollBox& Surface = *Host.ScrollBox;
    Surface.SetColor(platform::clWhite);
    Surface.resize(1000, 700);
    Surface.show();
    QApplication::processEvents();
    std::vector<TTablePaint*> Boxes;
    for (const char* Name : {"C.DB", "A.db", "B.db", "multiple.db", "primary.db", "fk4.db"}) {
        Boxes.push_back(Load(Name));
        ASSERT_NE(Boxes.back(), nullptr);
        Boxes.back()->SetLinksShown(true);
    }
    // One selected box, multiple.db, lets the olive lines be checked beside the black ones in each
    // picture.
    Host.SelectedBoxes = {Boxes[3]};
    const QString Keep = qEnvironmentVariable("MORKALINE_RENDER_DIR");
    platform::TImageCanvas Measure(10, 10);
    double Old = 1.0;
    for (double Zoom : {1.0, 0.5, 0.25}) {
        FitMapFont(Measure, Old, Zoom);
        int X = Round(50 * Zoom);
        for (TTablePaint* Box : Boxes) {
            Box->ApplyZoom(Old, Zoom);
            Box->SetBounds(X, Round(40 * Zoom), Box->GetWidth(), Box->GetHeight());
            X += Box->GetWidth() + Round(40 * Zoom);
        }
        Old = Zoom;
        // Bit 0 switches the field types and bit 1 the cross points, so 0 to 3 covers the four
        // combinations; 2 means cross points without types.
        for (int Options = 0; Options < 4; ++Options) {
            Host.FieldTypes = Options & 1;
            Host.CrossPoints = Options & 2;
            Surface.Repaint();
            const QImage& Image = Surface.BackingImage();
            const auto At = [&](const TTablePaint* Box, TPoint P) {
                return platform::QColorToColor(
                    Image.pixelColor(Box->Left() + P.x, Box->Top() + P.y));
            };
            for (const TTablePaint* Box : Boxes) {
                const bool Selected = Host.IsSelected(Box);
                const platform::TColor Line = Selected ? platform::clOlive : platform::clBlack;
                // The title row is three line units high, so its last grey pixels are just above
                // the title line. Three pixels in from the body's edge is clear of a selected
                // box's frame, which reaches two pixels in.
                EXPECT_EQ(At(Box, {Box->LeftMargin() + 3, 3 * LineUnit - 1}), platform::clGray);
                EXPECT_EQ(At(Box, {Box->LeftMargin() + 2, 3 * LineUnit}), Line);
                // The frame of a selected box is dotted, so the colour of a single pixel on it is
                // not fixed.
                if (!Selected) {
                    EXPECT_EQ(At(Box, {Box->LeftMargin(), 3 * LineUnit + 1}), platform::clBlack);
                }
                for (const engine::RINTDesc& D : Box->RefIntegrities()) {
                    if (D.eType != engine::rintDEPENDENT)
                        continue;
                    // Just inside the tip the head is filled.
                    const TPoint Tip = Box->RightAttachPoint(D.aiThisTabFld[0]);
                    EXPECT_EQ(At(Box, {Tip.x + 1, Tip.y}), Line) << Zoom;
                }
            }
            // The name carries the inverse of the zoom, a whole number for these three: zoom 0.5
            // with types and cross points is saved as joins-2-types-cross.png.
            if (!Keep.isEmpty())
                Image.save(QStringLiteral("%1/joins-%2-%3%4.png")
                               .arg(Keep)
                               .arg(Round(1 / Zoom))
                               .arg(Host.FieldTypes ? "types" : "notypes")
                               .arg(Host.CrossPoints ? "-cross" : ""));
        }
    }
}

} // namespace
