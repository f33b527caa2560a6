#pragma once

#include <QString>

class QPainter;
class QSize;

// A document the print commands print: its pages, each painted on a printer's painter whose
// origin is the top-left of the printable area, PageSize device pixels large.
class TPrintDocument {
public:
    virtual ~TPrintDocument() = default;
    virtual QString Title() const = 0;
    virtual int PageCount() const = 0;
    virtual void PaintPage(QPainter& Painter, const QSize& PageSize, int Index) const = 0;
};
