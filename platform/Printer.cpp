/*
 * Holds the current printer as a Qt printer together with cached figures of its page. Select
 * builds the Qt printer for an index in the name list and falls back to PDF output. Select and the
 * layout setters end in Measure, which reads the page figures again and gives the canvas the new
 * resolution. Code that changes the Qt printer directly has to call Changed for the same effect.
 */
#include "platform/Printer.h"

#include "platform/CanvasPainter.h"

#include <QLocale>
#include <QMarginsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

namespace {
// A PDF "printer" prints at a laser printer's resolution, with the margin Qt
// gives a PDF page by default, set here so the page does not depend on Qt's choice.
constexpr int PdfResolution = 300;
const QMarginsF PdfMargins(10, 10, 10, 10); // points
} // namespace

TPrinter::TPrinter()
    : FPainter(std::make_unique<QPainter>()), FCanvas(std::make_unique<TPainterCanvas>(*FPainter)) {
    FNames = QPrinterInfo::availablePrinterNames();
    // A default printer that is not in the list gives -1, and the first entry is taken.
    const int preferred = static_cast<int>(FNames.indexOf(QPrinterInfo::defaultPrinterName()));
    Select(preferred < 0 ? 0 : preferred);
}

TPrinter::~TPrinter() {
    // A job still open is ended while the Qt printer it paints on exists.
    if (FPainter->isActive())
        FPainter->end();
}

const QString& TPrinter::PdfPrinterName() {
    static const QString name = QStringLiteral("PDF");
    return name;
}

QPageSize::PageSizeId TPrinter::StandardPageSize() {
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                      : QPageSize::A4;
}

QStringList TPrinter::Printers() const {
    // FNames itself stays empty without printers; Select and Changed test for that.
    return FNames.isEmpty() ? QStringList{PdfPrinterName()} : FNames;
}

void TPrinter::SetPrinterIndex(int index) {
    // Selecting the same index again would build a new Qt printer and lose its paper and
    // orientation; during a job it would destroy the device being painted on.
    if (index < 0 || index >= Printers().size() || (FPrinter && index == FIndex) || Printing())
        return;
    Select(index);
}

bool TPrinter::SetPrinterName(const QString& name) {
    const int index = static_cast<int>(Printers().indexOf(name));
    if (index < 0)
        return false;
    SetPrinterIndex(index);
    return true;
}

QString TPrinter::PrinterName() const {
    return Printers().value(FIndex);
}

bool TPrinter::IsPdf() const {
    // Asks the Qt printer and not the name, since a listed name the system does not know also
    // prints as PDF.
    return FPrinter->outputFormat() == QPrinter::PdfFormat;
}

int TPrinter::PageWidth() const {
    return FPageRect.width();
}

int TPrinter::PageHeight() const {
    return FPageRect.height();
}

QRect TPrinter::PageRect() const {
    return FPageRect;
}

QRect TPrinter::PaperRect() const {
    return FPaperRect;
}

int TPrinter::Resolution() const {
    return FResolution;
}

QPageLayout::Orientation TPrinter::Orientation() const {
    return FPrinter->pageLayout().orientation();
}

void TPrinter::SetOrientation(QPageLayout::Orientation orientation) {
    FPrinter->setPageOrientation(orientation);
    // Turning the page swaps its sides, so the cached rectangles are out of date.
    Measure();
}

QPageSize TPrinter::PageSize() const {
    return FPrinter->pageLayout().pageSize();
}

void TPrinter::SetPageSize(const QPageSize& size) {
    FPrinter->setPageSize(size);
    Measure();
}

QPrinter& TPrinter::QtPrinter() {
    return *FPrinter;
}

void TPrinter::Changed() {
    // A print dialog may have chosen another printer on the Qt printer itself.
    if (!FNames.isEmpty()) {
        // A name not in the list leaves the index as it was.
        const int index = static_cast<int>(FNames.indexOf(FPrinter->printerName()));
        if (index >= 0)
            FIndex = index;
    }
    Measure();
}

void TPrinter::Refresh() {
    // Read before the list is replaced, because the name is looked up by the old index. If B was
    // second and the first printer is gone, B is found again at 0.
    const QString current = PrinterName();
    FNames = QPrinterInfo::availablePrinterNames();
    const int kept = static_cast<int>(Printers().indexOf(current));
    if (kept >= 0) {
        FIndex = kept; // the same printer keeps its settings
        return;
    }
    const int preferred = static_cast<int>(FNames.indexOf(QPrinterInfo::defaultPrinterName()));
    Select(preferred < 0 ? 0 : preferred);
}

void TPrinter::UsePrinterNames(const QStringList& names) {
    FNames = names;
    FPrinter.reset();
    Select(0);
}

void TPrinter::Select(int index) {
    FIndex = index;
    const QPrinterInfo info =
        FNames.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(FNames.at(index));
    // Null both for an empty list and for a name the system does not know.
    if (info.isNull()) {
        FPrinter = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        FPrinter->setOutputFormat(QPrinter::PdfFormat);
        // At 300 dots per inch a Letter sheet is 2550 by 3300 pixels and a 10-point margin about
        // 42.
        FPrinter->setResolution(PdfResolution);
        FPrinter->setPageSize(QPageSize(StandardPageSize()));
        FPrinter->setPageMargins(PdfMargins, QPageLayout::Point);
    } else {
        FPrinter = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    Measure();
}

void TPrinter::Measure() {
    FPageRect = FPrinter->pageRect(QPrinter::DevicePixel).toRect();
    FPaperRect = FPrinter->paperRect(QPrinter::DevicePixel).toRect();
    FResolution = FPrinter->resolution();
    // The cast holds because the constructor puts a TPainterCanvas here and nothing replaces it.
    static_cast<TPainterCanvas&>(*FCanvas).SetPixelsPerInch(FResolution);
}

TPrinter& Printer() {
    // Never destroyed: the Qt printer must not outlive the GUI application.
    static TPrinter* printer = new TPrinter();
    return *printer;
}

} // namespace platform
