#pragma once

#include "printing/PrintDocument.h"
#include "printing/PropertiesReport.h"

#include <QSize>
#include <vector>

namespace platform {
struct TFont;
}

// A report of lines laid out on a printer's pages: Arial at 10 points, headings in bold, a
// table's title larger, each level indented a quarter of an inch, "Page #" at the foot of
// every page. A line that starts a new page does; a heading never stands last on a page.
class TReportPages : public TPrintDocument {
public:
    // PageSize: the printable area in device pixels at Dpi dots per inch.
    TReportPages(const QString& Title, std::vector<TReportLine> Lines, const QSize& PageSize,
                 int Dpi);

    QString Title() const override { return FTitle; }
    int PageCount() const override { return static_cast<int>(FPages.size()); }
    void PaintPage(QPainter& Painter, const QSize& PageSize, int Index) const override;

    // The lines of page Index, in order.
    std::vector<QString> PageLines(int Index) const;

private:
    struct TPlaced {
        size_t Line;
        int Y;
    };
    platform::TFont FontOf(const TReportLine& Line) const;
    int HeightOf(const TReportLine& Line) const;

    QString FTitle;
    std::vector<TReportLine> FLines;
    int FDpi;
    std::vector<std::vector<TPlaced>> FPages;
};
