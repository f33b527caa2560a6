#pragma once

#include "platform/CanvasImage.h"
#include "platform/Dialogs.h"
#include "printing/MapPicture.h"
#include "printing/PrintJob.h"

#include <QList>
#include <memory>

class QWidget;
class TExportForm;
class TMapPrintForm;
class TPrintDocument;
class TPrintProgressForm;
class TPrintTableForm;
class TPropertiesForm;
class TTablePaint;

// The commands that print and export: Print Map, Print Table Properties and Export. Their
// dialogs are made here, at start-up, and live as long as this does. Printing shows the
// pages in a preview first, then prints them as the print job does.
class TPrintCommands {
public:
    // ExportSaveDialog: the main window's save dialog of the export.
    TPrintCommands(QWidget* MainWindow, platform::TSaveDialog& ExportSaveDialog);
    ~TPrintCommands();
    TPrintCommands(const TPrintCommands&) = delete;
    TPrintCommands& operator=(const TPrintCommands&) = delete;

    // Export: the Export Map dialog, then the save dialog of the format chosen.
    void Export1Click(const TMapContent& Map);
    // Print Map: the Print Map Options dialog, then the map's pages.
    void PrintMap1Click(const TMapContent& Map);
    // Print Table Properties: the Print Properties Options, then the selected tables'
    // properties, one table after another.
    void PrintPropertiesSpeedButtonClick(const QList<TTablePaint*>& Selection);

    TMapPrintForm& MapPrint() const { return *FMapPrint; }
    TPrintTableForm& PrintTable() const { return *FPrintTable; }
    TExportForm& Export() const { return *FExport; }
    TPrintProgressForm& Progress() const { return FJob.Progress(); }
    // Where the PDF printer prints to.
    platform::TSaveDialog& PrintFileDialog() { return FJob.PrintFileDialog(); }
    // How the commands print, for the other commands that print.
    TPrintJob& Job() { return FJob; }

private:
    // Preview, then print; false when the user gave up on the way.
    bool Print(const TPrintDocument& Document);

    QWidget* FMainWindow;
    platform::TSaveDialog& FExportSaveDialog;
    TPrintJob FJob;
    std::unique_ptr<TPrintTableForm> FPrintTable;
    std::unique_ptr<TMapPrintForm> FMapPrint;
    std::unique_ptr<TExportForm> FExport;
    // The properties window that the printed properties are read from; never shown.
    std::unique_ptr<TPropertiesForm> FProperties;
    // Text on the screen, measured as the surface measures it against the printer.
    platform::TImageCanvas FScreenCanvas{1, 1};
};
