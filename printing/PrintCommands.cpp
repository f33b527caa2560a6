#include "printing/PrintCommands.h"

#include "diagram/TablePaint.h"
#include "platform/Cursors.h"
#include "platform/MessageDlg.h"
#include "platform/Printer.h"
#include "printing/Export.h"
#include "printing/MapSheets.h"
#include "printing/Map_Prn.h"
#include "printing/PictureFile.h"
#include "printing/PrintDlg.h"
#include "printing/Progress.h"
#include "printing/PropertiesReport.h"
#include "printing/ReportPages.h"
#include "tablewindows/Propert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <exception>

namespace {

// The hourglass for as long as it lives.
class TBusy {
public:
    TBusy() { platform::Screen().SetCursor(platform::crHourGlass); }
    ~TBusy() { platform::Screen().SetCursor(platform::crDefault); }
};

QString WithExtension(const QString& FileName, const QString& Extension) {
    if (FileName.isEmpty())
        return {};
    const QFileInfo Info(FileName);
    const QString Base = Info.suffix().isEmpty()
                             ? FileName
                             : FileName.left(FileName.size() - Info.suffix().size() - 1);
    return Base + u'.' + Extension;
}

void PaintAll(const TPrintDocument& Document, QPrinter& Printer) {
    QPainter Painter;
    if (!Painter.begin(&Printer))
        return;
    const QSize PageSize = Printer.pageRect(QPrinter::DevicePixel).size().toSize();
    for (int I = 0; I < Document.PageCount(); ++I) {
        if (I > 0)
            Printer.newPage();
        Document.PaintPage(Painter, PageSize, I);
    }
    Painter.end();
}

} // namespace

TPrintCommands::TPrintCommands(QWidget* MainWindow, platform::TSaveDialog& ExportSaveDialog)
    : FMainWindow(MainWindow), FExportSaveDialog(ExportSaveDialog),
      FPrintTable(std::make_unique<TPrintTableForm>(MainWindow)),
      FProgress(std::make_unique<TPrintProgressForm>(MainWindow)),
      FMapPrint(std::make_unique<TMapPrintForm>(MainWindow)),
      FExport(std::make_unique<TExportForm>(MainWindow)),
      FProperties(std::make_unique<TPropertiesForm>(nullptr)) {
    PrintTableForm = FPrintTable.get();
    PrintProgressForm = FProgress.get();
    MapPrintForm = FMapPrint.get();
    ExportForm = FExport.get();
    FPrintFileDialog.Title = QStringLiteral("Print To File");
    FPrintFileDialog.Filter = FilterOf(TExportFormat::Pdf);
    FPrintFileDialog.DefaultExt = QStringLiteral("pdf");
    FPrintFileDialog.Options = platform::ofOverwritePrompt | platform::ofHideReadOnly;
}

TPrintCommands::~TPrintCommands() {
    PrintTableForm = nullptr;
    PrintProgressForm = nullptr;
    MapPrintForm = nullptr;
    ExportForm = nullptr;
}

void TPrintCommands::Export1Click(const TMapContent& Map) {
    if (FExport->ShowModal() != platform::mrOk)
        return;
    const TExportFormat Format = FExport->ChosenFormat();
    const double Scale = ZoomScale(ChosenZoom(FExport->ZoomComboBox));
    // The map as it stands now: the save dialog is modal.
    const TMapPicture Picture(Map, FExport->SelectedCheckBox->isChecked());
    if (Picture.IsEmpty()) {
        platform::MessageDlg(QStringLiteral("No table is selected."), platform::mtInformation,
                             platform::mbOK);
        return;
    }
    const TExportFormatInfo& Info = InfoOf(Format);
    FExportSaveDialog.Filter = FilterOf(Format);
    FExportSaveDialog.FilterIndex = 1;
    FExportSaveDialog.Title = QStringLiteral("Export Map As ") + Info.Description;
    FExportSaveDialog.DefaultExt = Info.Extension;
    FExportSaveDialog.Options |= platform::ofHideReadOnly | platform::ofOverwritePrompt;
    FExportSaveDialog.FileName = WithExtension(FExportSaveDialog.FileName, Info.Extension);
    if (!FExportSaveDialog.Execute(FMainWindow))
        return;
    const TBusy Busy;
    WritePictureFile(Picture, Format, Scale, FExportSaveDialog.FileName);
}

void TPrintCommands::PrintMap1Click(const TMapContent& Map) {
    if (Map.Boxes.isEmpty() || FMapPrint->ShowModal() != platform::mrOk)
        return;
    // The printer may have changed in the dialog: its pages are measured now.
    const TPageMetrics Pages = MeasurePageMetrics(FScreenCanvas);
    const TMapPicture Picture(Map, false);
    const TMapSheets Sheets(Picture, Pages, ChosenZoom(FMapPrint->ZoomComboBox));
    Print(Sheets);
}

void TPrintCommands::PrintPropertiesSpeedButtonClick(const QList<TTablePaint*>& Selection) {
    if (Selection.isEmpty() || FPrintTable->ShowModal() != platform::mrOk)
        return;
    const TPrintTableForm& F = *FPrintTable;
    TPropertiesChoice What;
    What.TableProperties = F.TablePropertiesCheckBox->isChecked();
    What.FieldsList = F.FieldsListCheckBox->isChecked();
    What.DetailedInfo = F.DetailedInfoCheckBox->isChecked();
    What.IndexInfo = F.IndexInfoCheckBox->isChecked();
    What.ValidityCheck = F.ValidityCheckCheckBox->isChecked();
    What.Referentials = F.ReferientialIntegritiesCheckBox->isChecked();
    What.OnlyDetail = F.OnlyDelailReferientialsCheckBox->isChecked();
    std::vector<TReportLine> Lines;
    {
        const TBusy Busy;
        for (const TTablePaint* Box : Selection) {
            try {
                FProperties->LoadTable(Box->TableFile());
            } catch (const std::exception&) {
                platform::MessageDlg(QStringLiteral("Invalid or corrupt table.\r") +
                                         Box->TableFile(),
                                     platform::mtError, platform::mbOK);
                continue;
            }
            std::vector<TReportLine> Table = PropertiesReport(*FProperties, What);
            Lines.insert(Lines.end(), Table.begin(), Table.end());
            FProperties->FormClose();
        }
    }
    if (Lines.empty())
        return;
    platform::TPrinter& Printer = platform::Printer();
    const TReportPages Pages(QStringLiteral("Table Properties"), std::move(Lines),
                             Printer.PageRect().size(), Printer.Resolution());
    Print(Pages);
}

bool TPrintCommands::Print(const TPrintDocument& Document) {
    if (Document.PageCount() == 0)
        return false;
    platform::TPrintPreviewDialog Preview;
    Preview.Title = QStringLiteral("Print Preview - ") + Document.Title();
    Preview.PaintRequest = [&Document](QPrinter& Printer) { PaintAll(Document, Printer); };
    if (!Preview.Execute(FMainWindow))
        return false;
    platform::TPrinter& Printer = platform::Printer();
    if (Printer.IsPdf()) {
        if (!FPrintFileDialog.Execute(FMainWindow))
            return false;
        Printer.SetOutputFileName(FPrintFileDialog.FileName);
    }
    Printer.BeginDoc(Document.Title());
    FProgress->Start();
    try {
        const QSize PageSize = Printer.PageRect().size();
        for (int I = 0; I < Document.PageCount(); ++I) {
            if (I > 0)
                Printer.NewPage();
            Document.PaintPage(Printer.Painter(), PageSize, I);
            FProgress->SetPosition(static_cast<int>(100.0 * (I + 1) / Document.PageCount() + 0.5));
        }
    } catch (...) {
        Printer.EndDoc();
        FProgress->Finish();
        throw;
    }
    Printer.EndDoc();
    FProgress->Finish();
    return true;
}
