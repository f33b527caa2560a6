#pragma once

#include "printing/PrintDocument.h"
#include "printing/ReportBands.h"

#include <QSize>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

namespace engine {
class TDataSet;
class TDataSource;
} // namespace engine

// A report of bands over the records of a data source, on a printer's pages: the title band
// at the top of the first page, a detail band for every record under it and on the pages
// after, the page footer at the foot of every page, and the summary under the last record, or
// on a page of its own when it does not fit there. Every page but the last holds as many
// records as fit, so any page can be painted without those before it; the records are read
// as the pages are painted, in one pass when they are printed in order, and only the current
// one is held.
class TBandedReport : public TPrintDocument {
public:
    static constexpr int DesignDpi = 96;

    // The name of the print job.
    QString ReportTitle;
    TReportBand* TitleBand = nullptr;
    TReportBand* DetailBand = nullptr;
    TReportBand* PageFooterBand = nullptr;
    TReportBand* SummaryBand = nullptr;
    // The detail link: the records, and what is asked about each before it prints. A record
    // the filter refuses is not printed nor counted, and leaves its place empty.
    engine::TDataSource* DataSource = nullptr;
    std::function<void(bool& PrintRecord)> OnFilter;

    // A run on pages of PageSize device pixels at Dpi dots per inch: the records from the
    // first (the data set must be open), the date and time taken, the pages laid out.
    void Start(const QSize& PageSize, int Dpi);

    QString Title() const override { return ReportTitle; }
    int PageCount() const override { return FPageCount; }
    void PaintPage(QPainter& Painter, const QSize& PageSize, int Index) const override;

    // The layout of the run: the records it prints, those on the first page and on each of
    // the others, and the date and time it shows.
    std::size_t RecordCount() const { return FRecords; }
    int RecordsOnFirstPage() const { return FFirstFit; }
    int RecordsPerPage() const { return FRestFit; }
    const QString& PrintedAt() const { return FPrintedAt; }
    // A band's height and a design position on the run's device.
    int DeviceHeight(const TReportBand* Band) const;
    int Device(int Design) const;

private:
    engine::TDataSet* Records() const;
    std::size_t FirstRecordOf(int Page) const;
    int RecordsOn(int Page) const;
    // Moves the records to Position (from 0).
    void Seek(std::size_t Position) const;
    // Asks the filter about every record of Page without painting them.
    int CountPrinted(int Page) const;
    std::size_t DetailCount() const;
    void PaintBand(QPainter& Painter, const TReportBand& Band, int Top, int PageNumber) const;
    QString TextOf(const TReportText& Text, int PageNumber) const;

    int FDpi = DesignDpi;
    QSize FPageSize;
    QString FPrintedAt;
    std::size_t FRecords = 0;
    int FFirstFit = 0;
    int FRestFit = 1;
    int FLastRecordPage = 0; // the page of the last record
    int FSummaryTop = -1;    // on the last page; -1 without a summary
    int FPageCount = 0;
    // Records printed on each page of records, -1 until it is known.
    mutable std::vector<int> FPrinted;
};
