#pragma once

#include "printing/PageMetrics.h"
#include "printing/PrintDocument.h"
#include "printing/ZoomList.h"

#include <vector>

class TMapPicture;

// The map printed as the surface lays it out: in printer pages, page (0, 0) at the map's
// origin and each as large as the page lines on the surface show. At Actual Size each page
// the map reaches prints on a sheet of its own; 4 Thumbs puts two by two pages on a sheet at
// half their size, 12 Thumbs three by four (four by three on a landscape sheet) at a
// quarter, with the page boundaries dotted between them. Sheets with nothing of the map on
// them are left out.
class TMapSheets : public TPrintDocument {
public:
    struct TSheet {
        int Column = 0, Row = 0;   // the map page at the sheet's top-left
        int Columns = 1, Rows = 1; // map pages across and down on the sheet
    };

    TMapSheets(const TMapPicture& Picture, const TPageMetrics& Pages, TPrintZoom Zoom);

    QString Title() const override;
    int PageCount() const override { return static_cast<int>(FSheets.size()); }
    void PaintPage(QPainter& Painter, const QSize& PageSize, int Index) const override;

    const std::vector<TSheet>& Sheets() const { return FSheets; }
    // Map pages across and down on one sheet.
    int ThumbColumns() const { return FColumns; }
    int ThumbRows() const { return FRows; }
    // The map page I (column or row) begins at, in map coordinates.
    int PageLeft(int I) const;
    int PageTop(int I) const;

private:
    const TMapPicture& FPicture;
    TPageMetrics FPages;
    double FScale;
    int FColumns = 1;
    int FRows = 1;
    std::vector<TSheet> FSheets;
};
