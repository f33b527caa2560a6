/*
 * Lays out a run once in Start, then paints any page from the numbers found there. Start must come
 * first, because the painting methods read its page size, resolution and record counts. Painting
 * and counting both move the data set's current record, even though they are const, so other code
 * must not rely on its position during a run. What the filter lets through is remembered per page
 * in FPrinted, and a total asks only about pages not yet known.
 */
#include "printing/BandedReport.h"

#include "engine/components/DataSet.h"
#include "engine/components/DataSource.h"
#include "platform/DbFieldText.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <climits>
#include <cmath>

engine::TDataSet* TBandedReport::Records() const {
    return DataSource ? DataSource->DataSet() : nullptr;
}

int TBandedReport::Device(int Design) const {
    // Rounded to the nearest pixel: 19 at 600 dpi is 118.75, so 119.
    return static_cast<int>(std::lround(static_cast<double>(Design) * FDpi / DesignDpi));
}

int TBandedReport::DeviceHeight(const TReportBand* Band) const {
    return Band ? Device(Band->Height()) : 0;
}

void TBandedReport::Start(const QSize& PageSize, int Dpi) {
    FDpi = Dpi > 0 ? Dpi : DesignDpi;
    FPageSize = PageSize;
    // Taken once, so the pages all show the same time however long printing lasts.
    const QDateTime Now = QDateTime::currentDateTime();
    FPrintedAt = Now.date().toString(platform::ShortDateFormat()) + u' ' +
                 Now.time().toString(platform::LongTimeFormat());
    engine::TDataSet* Data = Records();
    // With no open data set or no detail band the run has no records but still one page, for the
    // title, footer and summary.
    FRecords = 0;
    if (Data && Data->Active() && DetailBand) {
        Data->First();
        FRecords = Data->RecordCount();
    }
    // The footer's height is kept free on all pages. The minimums of 1 keep the divisions below
    // valid.
    const int Body = std::max(1, PageSize.height() - DeviceHeight(PageFooterBand));
    const int Title = DeviceHeight(TitleBand);
    const int Detail = std::max(1, DeviceHeight(DetailBand));
    // A tall title may leave room for no record on the first page, but later pages take at least
    // one, so the layout always ends.
    FFirstFit = std::max(0, (Body - Title) / Detail);
    FRestFit = std::max(1, Body / Detail);
    int Used = 0;
    // Take a body of 1000, title 200 and detail 100: 8 records fit first, then 10 a page. With 25
    // records, 17 remain, the last page is 1 + 16 / 10 = 2, and its 7 records use 700. Subtracting
    // 1 before dividing keeps 20 remaining records on two pages rather than three.
    if (FRecords <= static_cast<std::size_t>(FFirstFit)) {
        FLastRecordPage = 0;
        Used = Title + static_cast<int>(FRecords) * Detail;
    } else {
        const std::size_t Rest = FRecords - static_cast<std::size_t>(FFirstFit);
        const auto PerPage = static_cast<std::size_t>(FRestFit);
        FLastRecordPage = 1 + static_cast<int>((Rest - 1) / PerPage);
        Used = static_cast<int>(Rest - (static_cast<std::size_t>(FLastRecordPage) - 1) * PerPage) *
               Detail;
    }
    FPageCount = FLastRecordPage + 1;
    FSummaryTop = -1;
    if (SummaryBand) {
        // In that example a summary of 300 just fits at 700; one of 301 moves to the top of an
        // added page.
        if (Used + DeviceHeight(SummaryBand) <= Body) {
            FSummaryTop = Used;
        } else {
            FSummaryTop = 0;
            ++FPageCount;
        }
    }
    // Only pages of records have an entry; a page added for the summary has none.
    FPrinted.assign(static_cast<std::size_t>(FLastRecordPage) + 1, -1);
}

std::size_t TBandedReport::FirstRecordOf(int Page) const {
    return Page == 0 ? 0
                     : static_cast<std::size_t>(FFirstFit) +
                           static_cast<std::size_t>(Page - 1) * static_cast<std::size_t>(FRestFit);
}

int TBandedReport::RecordsOn(int Page) const {
    // A summary on its own page has no records.
    if (Page > FLastRecordPage)
        return 0;
    const std::size_t First = FirstRecordOf(Page);
    const std::size_t Room = static_cast<std::size_t>(Page == 0 ? FFirstFit : FRestFit);
    return First >= FRecords ? 0 : static_cast<int>(std::min(Room, FRecords - First));
}

// RecNo counts from 1, and 0 is treated as the start. Going back means First and then forward;
// going from the end of one page to the next is a single step. Callers check RecordsOn first, so a
// data set must still be attached here.
void TBandedReport::Seek(std::size_t Position) const {
    engine::TDataSet& Data = *Records();
    const std::size_t Current = Data.RecNo() == 0 ? 0 : Data.RecNo() - 1;
    if (Position == Current)
        return;
    if (Position < Current)
        Data.First();
    std::size_t At = Position < Current ? 0 : Current;
    // MoveBy takes an int: a long way is gone in steps.
    while (At < Position) {
        const auto Step = static_cast<int>(std::min<std::size_t>(Position - At, INT_MAX));
        Data.MoveBy(Step);
        At += static_cast<std::size_t>(Step);
    }
}

// Puts the same questions to the filter as PaintPage, with the record in question current. Page
// must not lie beyond the last page of records, or at() throws.
int TBandedReport::CountPrinted(int Page) const {
    int& Printed = FPrinted.at(static_cast<std::size_t>(Page));
    if (Printed >= 0)
        return Printed;
    Printed = 0;
    const int Count = RecordsOn(Page);
    if (Count > 0)
        Seek(FirstRecordOf(Page));
    for (int I = 0; I < Count; ++I) {
        if (I > 0)
            Records()->Next();
        bool Print = true;
        if (OnFilter)
            OnFilter(Print);
        Printed += Print ? 1 : 0;
    }
    return Printed;
}

// May move the current record, so a text with this total belongs in the title, summary or footer:
// the detail loop relies on its place when it calls Next.
std::size_t TBandedReport::DetailCount() const {
    std::size_t Count = 0;
    for (int Page = 0; Page <= FLastRecordPage; ++Page)
        Count += static_cast<std::size_t>(CountPrinted(Page));
    return Count;
}

QString TBandedReport::TextOf(const TReportText& Text, int PageNumber) const {
    switch (Text.Data) {
    case TReportData::DateTime:
        return FPrintedAt;
    case TReportData::PageNumber:
        return QString::number(PageNumber);
    case TReportData::DetailCount:
        return QString::number(DetailCount());
    case TReportData::Caption:
        break;
    }
    return Text.Caption;
}

void TBandedReport::PaintBand(QPainter& Painter, const TReportBand& Band, int Top,
                              int PageNumber) const {
    Painter.setPen(QPen(Qt::black));
    for (const TReportText& Text : Band.Texts()) {
        const QFont Font = Text.Font.At(FDpi);
        const QFontMetrics Metrics(Font);
        const int Left = Device(Text.Left);
        // Without a width of its own, a text runs to the right edge of the page.
        const int Width = Text.Width > 0 ? Device(Text.Width) : FPageSize.width() - Left;
        const QString Shown = Metrics.elidedText(TextOf(Text, PageNumber), Qt::ElideRight, Width);
        Painter.setFont(Font);
        Painter.drawText(QRect(Left, Top + Device(Text.Top), Width, Metrics.height()),
                         Qt::AlignTop | Qt::TextSingleLine |
                             (Text.RightAligned ? Qt::AlignRight : Qt::AlignLeft),
                         Shown);
    }
    for (const TReportRule& Rule : Band.Rules()) {
        Painter.setPen(
            QPen(Qt::black, std::max(1, Device(Rule.PenWidth)), Qt::SolidLine, Qt::FlatCap));
        const int Y = Top + Device(Rule.Top);
        // The end is converted as one sum, so rules ending at the same design position end on the
        // same pixel.
        Painter.drawLine(Device(Rule.Left), Y, Device(Rule.Left + Rule.Length), Y);
    }
}

// The pages are laid out for the size the run started with, which the page given has.
void TBandedReport::PaintPage(QPainter& Painter, const QSize& /*PageSize*/, int Index) const {
    if (Index < 0 || Index >= FPageCount)
        return;
    Painter.save();
    int Y = 0;
    if (Index == 0 && TitleBand) {
        PaintBand(Painter, *TitleBand, Y, Index + 1);
        Y += DeviceHeight(TitleBand);
    }
    const int Count = RecordsOn(Index);
    if (Count > 0) {
        Seek(FirstRecordOf(Index));
        const int Detail = DeviceHeight(DetailBand);
        int Printed = 0;
        // The step also runs on continue, which is how a refused record leaves its place empty.
        for (int I = 0; I < Count; ++I, Y += Detail) {
            if (I > 0)
                Records()->Next();
            bool Print = true;
            if (OnFilter)
                OnFilter(Print);
            if (!Print)
                continue;
            PaintBand(Painter, *DetailBand, Y, Index + 1);
            ++Printed;
        }
        // Stored before the summary and footer are painted, so a total there need not ask about
        // this page again.
        FPrinted.at(static_cast<std::size_t>(Index)) = Printed;
    }
    // FSummaryTop is measured from the top of the page and already includes the title when
    // everything fits on the first.
    if (SummaryBand && Index == FPageCount - 1)
        PaintBand(Painter, *SummaryBand, FSummaryTop, Index + 1);
    if (PageFooterBand)
        PaintBand(Painter, *PageFooterBand, FPageSize.height() - DeviceHeight(PageFooterBand),
                  Index + 1);
    Painter.restore();
}
