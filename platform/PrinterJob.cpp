/*
 * Runs a print job: BeginDoc sets up the Qt printer and starts the painter on it, NewPage adds a
 * page and EndDoc finishes the job. No separate flag is kept; a job is open as long as the painter
 * is active.
 */
#include "platform/Printer.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>

namespace platform {

TCanvas& TPrinter::Canvas() {
    return *FCanvas;
}

bool TPrinter::Printing() const {
    return FPainter->isActive();
}

void TPrinter::BeginDoc(const QString& title) {
    if (Printing())
        throw EPrinterError("Printing in progress");
    FPrinter->setDocName(title);
    if (IsPdf()) {
        QString fileName = FOutputFileName;
        if (fileName.isEmpty()) {
            QString name = title.isEmpty() ? QStringLiteral("Morkaline") : title;
            // A document title may hold characters a file name cannot.
            name.replace(QRegularExpression(QStringLiteral(R"([/\\:*?"<>|])")), "_");
            // A document titled "Jan/Feb" is written to Jan_Feb.pdf.
            fileName = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                           .filePath(name + ".pdf");
        }
        FPrinter->setOutputFileName(fileName);
    }
    if (!FPainter->begin(FPrinter.get()))
        throw EPrinterError(
            QStringLiteral("Unable to print on %1").arg(PrinterName()).toStdString());
}

void TPrinter::NewPage() {
    // The painter is tested first, so the Qt printer is not asked for a page outside a job.
    if (!Printing() || !FPrinter->newPage())
        throw EPrinterError("Printer is not currently printing");
}

void TPrinter::EndDoc() {
    // Without an open job this does nothing, so it may be called twice.
    if (Printing())
        FPainter->end();
}

} // namespace platform
