/*
 * Splits report lines over pages once, in the constructor, and later paints a page from the stored
 * positions. Both steps take their line heights from HeightOf and the same FDpi, so the painted
 * lines fall where the split placed them. A placed line is an index into FLines with its Y, so
 * FLines must not change after construction.
 */
#include "printing/ReportPages.h"

#include "platform/Canvas.h"
#include "platform/CanvasFont.h"
#include "platform/CanvasPainter.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int BodySize = 10;
constexpr int TitleSize = 12;

} // namespace

TReportPages::TReportPages(const QString& Title, std::vector<TReportLine> Lines,
                           const QSize& PageSize, int Dpi)
    : FTitle(Title), FLines(std::move(Lines)), FDpi(Dpi > 0 ? Dpi : 96) {
    // Two plain lines are kept free at the foot: one for the page number, one as a gap above it.
    const int Footer = 2 * HeightOf({});
    const int Bottom = std::max(1, PageSize.height() - Footer);
    int Y = 0;
    for (size_t I = 0; I < FLines.size(); ++I) {
        const int Height = HeightOf(FLines[I]);
        // A heading goes over with the line it heads.
        const int Needed =
            Height + (FLines[I].Heading && I + 1 < FLines.size() ? HeightOf(FLines[I + 1]) : 0);
        // With Bottom 100, Y 80, a heading of 15 and a next line of 10, the sum is 105, so the
        // heading opens a new page although it would fit alone.
        const bool Break = FLines[I].NewPage || Y + Needed > Bottom;
        if (FPages.empty() || (Break && !FPages.back().empty())) {
            FPages.emplace_back();
            Y = 0;
        }
        FPages.back().push_back({I, Y});
        Y += Height;
    }
}

platform::TFont TReportPages::FontOf(const TReportLine& Line) const {
    platform::TFont Font{QStringLiteral("Arial"), Line.NewPage ? TitleSize : BodySize,
                         platform::clBlack};
    if (Line.Heading)
        Font.Style = platform::fsBold;
    return Font;
}

int TReportPages::HeightOf(const TReportLine& Line) const {
    // A fixed sample with a tall and a descending letter makes the height independent of the
    // line's text, even when that is empty.
    const int Text = platform::MeasureText(FontOf(Line), FDpi, QStringLiteral("Ag")).cy;
    // Headings keep a little room above them.
    return Line.Heading ? Text * 3 / 2 : Text;
}

void TReportPages::PaintPage(QPainter& Painter, const QSize& PageSize, int Index) const {
    platform::TPainterCanvas Canvas(Painter);
    Canvas.SetPixelsPerInch(FDpi);
    Canvas.Brush.Style = platform::bsClear;
    const int Indent = FDpi / 4;
    // An index outside the pages makes at() throw; a negative one becomes a huge number and throws
    // too.
    for (const TPlaced& Placed : FPages.at(static_cast<size_t>(Index))) {
        const TReportLine& Line = FLines[Placed.Line];
        Canvas.Font = FontOf(Line);
        // The extra height of a heading goes above its text: 20 high text in a height of 30 starts
        // 10 lower.
        const int Room = HeightOf(Line) - Canvas.TextHeight(Line.Text);
        const int X = Line.Level * Indent;
        // What does not fit the width ends in an ellipsis.
        const QFontMetrics Metrics(platform::MakeQFont(Canvas.Font, FDpi));
        Canvas.TextOut(X, Placed.Y + Room,
                       Metrics.elidedText(Line.Text, Qt::ElideRight, PageSize.width() - X));
    }
    Canvas.Font = FontOf({});
    const QString Footer = QStringLiteral("Page %1").arg(Index + 1);
    Canvas.TextOut(PageSize.width() - Canvas.TextWidth(Footer),
                   PageSize.height() - Canvas.TextHeight(Footer), Footer);
}

std::vector<QString> TReportPages::PageLines(int Index) const {
    std::vector<QString> Result;
    for (const TPlaced& Placed : FPages.at(static_cast<size_t>(Index)))
        Result.push_back(FLines[Placed.Line].Text);
    return Result;
}
