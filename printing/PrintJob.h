#pragma once

#include "platform/Dialogs.h"

#include <QString>
#include <memory>

class QWidget;
class TPrintDocument;
class TPrintProgressForm;

// Printing a document on the current printer: its preview, the file the PDF printer (the
// only one without a printer installed) prints to, and the progress window, which follows
// the pages printed.
class TPrintJob {
public:
    explicit TPrintJob(QWidget* MainWindow);
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    // The pages in the preview; true when the user chose to print them.
    bool Preview(const TPrintDocument& Document);
    // Every page; false when there is none or the user gave up on the way. The PDF printer
    // prints to FileName, or asks for the file when none is given.
    bool Print(const TPrintDocument& Document, const QString& FileName = {});

    TPrintProgressForm& Progress() const { return *FProgress; }
    // Where the PDF printer prints to.
    platform::TSaveDialog& PrintFileDialog() { return FPrintFileDialog; }

private:
    QWidget* FMainWindow;
    platform::TSaveDialog FPrintFileDialog;
    std::unique_ptr<TPrintProgressForm> FProgress;
};
