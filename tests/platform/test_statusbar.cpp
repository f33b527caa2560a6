/*
 * Checks a status bar made of panels that either show text or are drawn by a handler. The panels
 * are laid out from left to right by their widths, and PanelRect gives the area inside each one.
 * Painting is triggered with grab(), which renders the bar into an image without showing it, and
 * the tests then compare pixels or count handler calls. In simple mode a single text takes the
 * place of the panels.
 */
#include "platform/StatusBar.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Keeps what the handler was given, so it can be checked after the paint is over.
struct DrawCall {
    int Panel;
    TRect Rect;
};

QColor PixelAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

} // namespace

TEST(StatusBar, PanelsSitSideBySideAndTheLastReachesTheRightEdge) {
    TStatusBar bar;
    bar.resize(600, 19);
    // The panels start at 0, 60 and 120, and each rectangle lies one pixel inside its panel. The
    // last would end at 419 by its width, but stretches to 599 in a bar of 600.
    for (int width : {60, 60, 300})
        bar.Panels().Add().SetWidth(width);
    ASSERT_EQ(bar.Panels().Count(), 3);
    EXPECT_EQ(bar.Panels()[2].Index(), 2);
    const int bottom = bar.height() - 1;
    EXPECT_EQ(bar.PanelRect(0), TRect(1, 3, 59, bottom));
    EXPECT_EQ(bar.PanelRect(1), TRect(61, 3, 119, bottom));
    EXPECT_EQ(bar.PanelRect(2), TRect(121, 3, 599, bottom));
    // An index past the last panel gives an empty rectangle instead of failing, as does index 0
    // once the panels are cleared.
    EXPECT_EQ(bar.PanelRect(3), TRect());
    bar.Panels().Clear();
    EXPECT_EQ(bar.Panels().Count(), 0);
    EXPECT_EQ(bar.PanelRect(0), TRect());
}

TEST(StatusBar, OwnerDrawnPanelsAreDrawnByTheHandlerWithinTheirRect) {
    TStatusBar bar;
    bar.resize(500, 19);
    TStatusPanel& progress = bar.Panels().Add();
    progress.SetStyle(psOwnerDraw);
    progress.SetWidth(120);
    bar.Panels().Add().SetWidth(60);
    TStatusPanel& hint = bar.Panels().Add();
    hint.SetWidth(300);
    hint.SetText(" Open Map");

    std::vector<DrawCall> calls;
    bar.OnDrawPanel = [&](TStatusBar* sender, TStatusPanel& panel, const TRect& rect) {
        EXPECT_EQ(sender, &bar);
        calls.push_back({panel.Index(), rect});
        TCanvas& canvas = sender->Canvas();
        EXPECT_EQ(canvas.ClipRect(), rect);
        EXPECT_GT(canvas.TextWidth(" Loading..."), 0);
        canvas.Brush.Color = clRed;
        canvas.Brush.Style = bsSolid;
        // Wider than the panel: the canvas keeps it inside.
        canvas.FillRect({rect.Left, rect.Top, rect.Right + 50, rect.Bottom});
        // The blue covers offsets 10 to 18 from the panel's left edge; the red below it shows
        // again at 19.
        canvas.Brush.Color = clBlue;
        canvas.FillRect({rect.Left + 10, rect.Top + 2, rect.Left + 19, rect.Bottom - 2});
    };
    const QImage image = bar.grab().toImage();
    // The other two panels are not owner-drawn, so one paint calls the handler once, for panel 0.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Panel, 0);
    const TRect rect = bar.PanelRect(0);
    EXPECT_EQ(calls[0].Rect, rect);
    EXPECT_EQ(PixelAt(image, rect.Left, rect.Top), QColor(Qt::red));
    EXPECT_EQ(PixelAt(image, rect.Right - 1, rect.Bottom - 1), QColor(Qt::red));
    EXPECT_EQ(PixelAt(image, rect.Left + 10, rect.Top + 2), QColor(Qt::blue));
    EXPECT_EQ(PixelAt(image, rect.Left + 18, rect.Top + 2), QColor(Qt::blue));
    EXPECT_EQ(PixelAt(image, rect.Left + 19, rect.Top + 2), QColor(Qt::red)); // right edge excluded
    // These are the 50 columns the red fill reached for beyond the panel.
    for (int x = rect.Right; x < rect.Right + 50; ++x)
        EXPECT_NE(PixelAt(image, x, rect.Top + 4), QColor(Qt::red)) << x;

    // Outside a paint the canvas measures but does not draw.
    EXPECT_GT(bar.Canvas().TextWidth(" Loading..."), 0);
    bar.Canvas().FillRect({0, 0, 10, 10});
}

TEST(StatusBar, SimplePanelSpansTheBarAndNeedsNoHandler) {
    TStatusBar bar;
    bar.resize(400, 19);
    // The panel is owner-drawn, so a handler call in simple mode would be counted. The second grab
    // proves that the handler does run once that mode is off.
    bar.Panels().Add().SetStyle(psOwnerDraw);
    int calls = 0;
    bar.OnDrawPanel = [&](TStatusBar*, TStatusPanel&, const TRect&) { ++calls; };
    bar.SetSimplePanel(true);
    bar.SetSimpleText(" Edit table mode");
    EXPECT_EQ(bar.PanelRect(0), TRect(1, 3, 399, bar.height() - 1));
    bar.grab();
    EXPECT_EQ(calls, 0);
    bar.SetSimplePanel(false);
    bar.grab();
    EXPECT_EQ(calls, 1);
}

TEST(StatusBar, PanelTextIsDrawnInsideItsPanel) {
    TStatusBar bar;
    bar.resize(300, 19);
    // This reference is used again after another Add, so adding panels must not move those already
    // there.
    TStatusPanel& left = bar.Panels().Add();
    left.SetWidth(100);
    bar.Panels().Add().SetWidth(100);
    const QImage empty = bar.grab().toImage();
    left.SetText("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"); // longer than the panel
    const QImage written = bar.grab().toImage();
    // Compares whole columns over the full height of the bar, from x0 up to but not including x1,
    // so text spilling out in any row is noticed.
    auto differs = [&](int x0, int x1) {
        for (int y = 0; y < bar.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (empty.pixel(x, y) != written.pixel(x, y))
                    return true;
        return false;
    };
    const TRect inside = bar.PanelRect(0);
    EXPECT_TRUE(differs(inside.Left, inside.Right));
    // Starts at the panel's right edge and runs to the end of the bar, so it covers the border as
    // well as the neighbouring panel.
    EXPECT_FALSE(differs(inside.Right, 300));
}
