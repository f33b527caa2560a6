#include "MapFormFixture.h"
#include "platform/Canvas.h"
#include "platform/FixedCanvas.h"
#include "platform/StatusBar.h"

namespace {

struct TProgressCase {
    int Percent;
    int Blocks;
};

} // namespace

TEST_F(MapFormTest, ProgressPanelLayout) {
    TMapForm& F = Form();
    platform::TStatusPanels& Panels = F.StatusBar1->Panels();
    const int LoadingWidth = F.StatusBar1->Canvas().TextWidth(QStringLiteral(" Loading..."));

    F.SetProgress(2);
    ASSERT_EQ(Panels.Count(), 4);
    EXPECT_EQ(Panels.Items(0).Style(), platform::psOwnerDraw);
    EXPECT_EQ(Panels.Items(0).Width(), LoadingWidth + 20 * 10 + 4);
    EXPECT_EQ(Panels.Items(1).Width(), 60);
    EXPECT_EQ(Panels.Items(2).Width(), 60);
    EXPECT_EQ(Panels.Items(3).Width(), 300);

    // The value already shown changes nothing: the panels keep their texts.
    Panels.Items(3).SetText(QStringLiteral(" Insert Table(s)"));
    F.SetProgress(2);
    EXPECT_EQ(Panels.Items(3).Text(), QStringLiteral(" Insert Table(s)"));

    F.SetProgress(0);
    ASSERT_EQ(Panels.Count(), 3);
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(Panels.Items(I).Style(), platform::psText);
    EXPECT_EQ(Panels.Items(0).Width(), 60);
    EXPECT_EQ(Panels.Items(1).Width(), 60);
    EXPECT_EQ(Panels.Items(2).Width(), 300);
}

TEST_F(MapFormTest, ProgressBlocks) {
    TMapForm& F = Form();
    const platform::TRect Panel{5, 3, 5 + 260, 3 + 17};
    for (const TProgressCase Case : {TProgressCase{100, 20}, {4, 1}, {2, 0}, {50, 10}, {7, 1}}) {
        F.SetProgress(Case.Percent);
        platform::TFixedCanvas Canvas(400, 40, 6, 13);
        TMapFormProbe::DrawProgressPanel(F, Canvas, Panel);

        const auto Texts = Canvas.CallsOf(QStringLiteral("TextOut"));
        ASSERT_EQ(Texts.size(), 1u) << Case.Percent;
        EXPECT_EQ(Texts[0].Text, QStringLiteral(" Loading..."));
        EXPECT_EQ(Texts[0].Points[0], (platform::TPoint{5, 3}));
        EXPECT_EQ(Texts[0].Brush.Style, platform::bsClear);

        const auto Blocks = Canvas.CallsOf(QStringLiteral("FillRect"));
        ASSERT_EQ(static_cast<int>(Blocks.size()), Case.Blocks) << Case.Percent;
        const int Text = 11 * 6;
        for (int I = 0; I < Case.Blocks; ++I) {
            const int X = 5 + Text + 2 + I * 10;
            EXPECT_EQ(Blocks[I].Points[0], (platform::TPoint{X, 5}));
            // Nine pixels wide: a one-pixel gap to the next block.
            EXPECT_EQ(Blocks[I].Points[1], (platform::TPoint{X + 9, 18}));
            EXPECT_EQ(Blocks[I].Brush.Color, platform::clActiveCaption);
        }
    }
}

TEST_F(MapFormTest, OnlyTheProgressPanelIsDrawn) {
    TMapForm& F = Form();
    F.SetProgress(100);
    F.StatusBar1->resize(700, 20);
    const QImage Shot = F.StatusBar1->grab().toImage();
    const platform::TRect Bar = F.StatusBar1->PanelRect(0);
    const int Text = F.StatusBar1->Canvas().TextWidth(QStringLiteral(" Loading..."));
    const QColor Block = platform::ColorToQColor(platform::clActiveCaption);
    const qreal Ratio = Shot.devicePixelRatio();
    const auto At = [&](int X, int Y) { return Shot.pixelColor(int(X * Ratio), int(Y * Ratio)); };
    const int Middle = (Bar.Top + Bar.Bottom) / 2;
    EXPECT_EQ(At(Bar.Left + Text + 2 + 4, Middle), Block);
    EXPECT_EQ(At(Bar.Left + Text + 2 + 19 * 10 + 4, Middle), Block);
    EXPECT_NE(At(Bar.Left + Text + 2 + 9, Middle), Block);

    F.SetProgress(0);
    const QImage Plain = F.StatusBar1->grab().toImage();
    EXPECT_NE(Plain.pixelColor(int((Bar.Left + Text + 6) * Ratio), int(Middle * Ratio)), Block);
}
