#pragma once

#include "platform/Canvas.h"

#include <QPageLayout>
#include <QPageSize>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class QPainter;
class QPrinter;

namespace platform {

// A print job that could not be started or a page that could not be added.
class EPrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The current printer: the printer list, the chosen printer and its printable
// page. With no printer installed it is a PDF printer with the locale's
// standard paper (A4, or Letter where the locale measures in inches), named
// PdfPrinterName. Page figures are cached, so asking often is cheap.
class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    static const QString& PdfPrinterName();
    // The locale's standard paper: Letter for the US measurement system, A4 otherwise.
    static QPageSize::PageSizeId StandardPageSize();

    QStringList Printers() const; // never empty: the PDF printer when none is installed
    int PrinterIndex() const { return FIndex; }
    void SetPrinterIndex(int index);          // out of range or while printing: ignored
    bool SetPrinterName(const QString& name); // false (and unchanged) if not in Printers()
    QString PrinterName() const;
    bool IsPdf() const;

    // Printable area of the page in device pixels, origin at its top-left.
    int PageWidth() const;
    int PageHeight() const;
    QRect PageRect() const;  // printable area within the paper, device pixels
    QRect PaperRect() const; // whole sheet, device pixels
    int Resolution() const;  // dots per inch
    QPageLayout::Orientation Orientation() const;
    void SetOrientation(QPageLayout::Orientation orientation);
    QPageSize PageSize() const;
    void SetPageSize(const QPageSize& size);

    // Measures text at the printer's resolution at any time; draws between
    // BeginDoc and EndDoc, (0, 0) being the top-left of the printable area.
    TCanvas& Canvas();
    // The painter of the document being printed, for drawing with a transform of one's own;
    // it is active between BeginDoc and EndDoc.
    QPainter& Painter() { return *FPainter; }
    // Where the PDF printer writes a document; empty = "<title>.pdf" in the
    // user's documents folder. Real printers ignore it.
    const QString& OutputFileName() const { return FOutputFileName; }
    void SetOutputFileName(const QString& fileName) { FOutputFileName = fileName; }
    void BeginDoc(const QString& title); // EPrinterError if the job cannot start
    void NewPage();                      // EPrinterError outside a document
    void EndDoc();
    bool Printing() const;

    // The Qt printer behind it, for painting and for the print dialogs. Call
    // Changed() after changing it directly so cached figures are refreshed.
    QPrinter& QtPrinter();
    void Changed();
    // Reads the list of installed printers again (e.g. after a print dialog).
    void Refresh();
    // Tests: behave as if these printers were installed (empty = none); a name
    // that is not a real printer prints as the PDF printer. Selects the first.
    void UsePrinterNames(const QStringList& names);

private:
    void Select(int index);
    void Measure();

    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<QPainter> FPainter; // active only while a document is printed
    std::unique_ptr<TCanvas> FCanvas;
    QString FOutputFileName;
    QStringList FNames; // installed printers
    int FIndex = 0;
    QRect FPageRect;
    QRect FPaperRect;
    int FResolution = 0;
};

// The application's one printer object.
TPrinter& Printer();

} // namespace platform
