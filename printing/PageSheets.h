#pragma once

#include "printing/PrintDocument.h"
#include "printing/ZoomList.h"

// The pages of a document several to a sheet, as the zoom lists choose: at Actual Size each
// on a sheet of its own as it is; 4 Thumbs two by two at half their size, 12 Thumbs three by
// four (four by three on a landscape sheet) at a quarter, in reading order, each framed, the
// thumbs in the middle of the sheet.
class TPageSheets : public TPrintDocument {
public:
    TPageSheets(const TPrintDocument& Pages, TPrintZoom Zoom);

    QString Title() const override { return FPages.Title(); }
    int PageCount() const override;
    void PaintPage(QPainter& Painter, const QSize& PageSize, int Index) const override;

    // Pages of the document on one sheet.
    int PagesPerSheet() const { return FPerSheet; }

private:
    const TPrintDocument& FPages;
    TPrintZoom FZoom;
    int FPerSheet;
};
