#include "printing/PrintRecords.h"

#include "diagram/TablePaint.h"
#include "engine/sql/LocalSql.h"
#include "platform/Cursors.h"
#include "platform/MessageDlg.h"
#include "platform/Printer.h"
#include "printing/PageSheets.h"
#include "printing/PrintJob.h"
#include "printing/Qreptab.h"
#include "printing/Rec_Prn.h"
#include "printing/ZoomList.h"
#include "tablewindows/RecordWindowCommands.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <exception>

namespace {

// The query of the report stays open while its pages are shown and printed, and no longer.
class TOpenReport {
public:
    explicit TOpenReport(TQRepTabForm& Report) : FReport(Report) {}
    ~TOpenReport() { FReport.Finish(); }
    TOpenReport(const TOpenReport&) = delete;
    TOpenReport& operator=(const TOpenReport&) = delete;

private:
    TQRepTabForm& FReport;
};

// The report prints in portrait, whatever the printer was set to for the map; the printer
// is set back when the report is done.
class TPortrait {
public:
    TPortrait() : FWas(platform::Printer().Orientation()) {
        platform::Printer().SetOrientation(QPageLayout::Portrait);
    }
    ~TPortrait() { platform::Printer().SetOrientation(FWas); }
    TPortrait(const TPortrait&) = delete;
    TPortrait& operator=(const TPortrait&) = delete;

private:
    QPageLayout::Orientation FWas;
};

// The report laid out for the current printer's pages.
void StartOnPrinter(TQRepTabForm& Report) {
    const platform::TPrinter& Printer = platform::Printer();
    Report.TabelaQuickReport.Start(Printer.PageRect().size(), Printer.Resolution());
}

} // namespace

TPrintRecordsCommand::TPrintRecordsCommand(QWidget* MainWindow, TPrintJob& Job)
    : FMainWindow(MainWindow), FJob(Job), FQRepTab(std::make_unique<TQRepTabForm>()),
      FPrnRecods(std::make_unique<TPrnRecodsForm>(MainWindow)) {
    QRepTabForm = FQRepTab.get();
    PrnRecodsForm = FPrnRecods.get();
}

TPrintRecordsCommand::~TPrintRecordsCommand() {
    QRepTabForm = nullptr;
    PrnRecodsForm = nullptr;
}

void TPrintRecordsCommand::PrintTablerecords1Click(const QList<TTablePaint*>& Selection) {
    if (Selection.size() == 1)
        PrintTableRecords(Selection.front()->TableFile());
}

void TPrintRecordsCommand::PrintTableRecords(const QString& TableFile) {
    const std::string Folder = QFileInfo(TableFile).absolutePath().toStdString();
    TPrnRecodsForm& Dialog = *FPrnRecods;
    Dialog.MainQuery.Close();
    Dialog.MainQuery.SetDatabaseName(Folder);
    const platform::TModalResult Result = Dialog.ShowModal();
    if (Result != platform::mrOk && Result != platform::mrYes)
        return;

    std::vector<std::string> Lines;
    QString Title;
    if (Dialog.HasSQL()) {
        Lines = Dialog.SQLLines();
        Title = Dialog.SQLMemo->toPlainText().simplified();
    } else {
        Lines = {"SELECT * FROM " + engine::QuoteSqlIdentifier(TableFile.toStdString())};
        Title = QFileInfo(TableFile).fileName();
    }
    TQRepTabForm& Report = *FQRepTab;
    const TOpenReport Open(Report);
    const TPortrait Portrait;
    try {
        const platform::TBusyCursor Busy;
        Report.Prepare(Title, Lines, Folder);
    } catch (const std::exception&) {
        // The query was run a moment ago; what fails now is the table itself, or a change.
        platform::MessageDlg(Dialog.HasSQL() ? QStringLiteral("Invalid SQL query.")
                                             : TRecordWindowCommands::InvalidTableText(TableFile),
                             platform::mtError, platform::mbOK);
        return;
    }
    const TPageSheets Sheets(Report.TabelaQuickReport, ChosenZoom(Dialog.ZoomComboBox));
    if (Result == platform::mrYes) {
        StartOnPrinter(Report);
        if (!FJob.Preview(Sheets))
            return;
    }
    if (!FPrintDialog.Execute(FMainWindow))
        return;
    // The printer and its pages may have changed in the print dialog, which may also have
    // named the file to print to.
    StartOnPrinter(Report);
    FJob.Print(Sheets, FPrintDialog.FileName);
}
