#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <memory>

class QWidget;
class TPrintJob;
class TPrnRecodsForm;
class TQRepTabForm;
class TTablePaint;

// Print Table Records: the records of the selected table, all of them or those its query
// picks, in the records report. Bare table names in the query are looked for in the
// table's folder. The dialog and the report's layout are made here, at start-up, and live as
// long as this does. Print asks the platform's print dialog, then prints the pages with the
// progress window; Preview shows them, and prints them the same way when asked to. The zoom
// puts 1, 4 or 12 report pages on a sheet.
class TPrintRecordsCommand {
public:
    TPrintRecordsCommand(QWidget* MainWindow, TPrintJob& Job);
    ~TPrintRecordsCommand();
    TPrintRecordsCommand(const TPrintRecordsCommand&) = delete;
    TPrintRecordsCommand& operator=(const TPrintRecordsCommand&) = delete;

    // Does nothing unless exactly one box is selected.
    void PrintTablerecords1Click(const QList<TTablePaint*>& Selection);
    // The same for a table named by its file.
    void PrintTableRecords(const QString& TableFile);

    TPrnRecodsForm& PrnRecods() const { return *FPrnRecods; }
    TQRepTabForm& QRepTab() const { return *FQRepTab; }
    // The platform's print dialog, shown before the report prints.
    platform::TPrintDialog& ReportPrintDialog() { return FPrintDialog; }

private:
    QWidget* FMainWindow;
    TPrintJob& FJob;
    platform::TPrintDialog FPrintDialog;
    std::unique_ptr<TQRepTabForm> FQRepTab;
    std::unique_ptr<TPrnRecodsForm> FPrnRecods;
};
