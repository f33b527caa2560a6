#include "PictureReaders.h"
#include "SampleMapBoxes.h"
#include "engine/components/Field.h"
#include "engine/components/Session.h"
#include "platform/DbFieldText.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/UiScript.h"
#include "printing/PrintJob.h"
#include "printing/PrintRecords.h"
#include "printing/Qreptab.h"
#include "printing/Rec_Prn.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string_view>

using platform::TDialogKind;

namespace {

bool HavePdfReaders() {
    return readers::Have("pdftotext") && readers::Have("pdfinfo");
}

int PdfPages(const QString& File) {
    const QString Info = QString::fromUtf8(readers::Run("pdfinfo", {File}).Output);
    const auto Match = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(Info);
    return Match.hasMatch() ? Match.captured(1).toInt() : -1;
}

// The text of one page, from 1.
QString PageText(const QString& File, int Page) {
    return QString::fromUtf8(
        readers::Run("pdftotext", {"-f", QString::number(Page), "-l", QString::number(Page),
                                   "-layout", File, "-"})
            .Output);
}

// Every number that follows Label on a page, in reading order.
QList<int> NumbersAfter(const QString& Text, const QString& Label) {
    QList<int> Numbers;
    const QRegularExpression Pattern(QRegularExpression::escape(Label) + R"(\s*(\d+))");
    for (auto It = Pattern.globalMatch(Text); It.hasNext();)
        Numbers << It.next().captured(1).toInt();
    return Numbers;
}

// Where each word Word begins down a page, in points from its top (pdftotext's boxes).
QList<double> WordTops(const QString& File, int Page, const QString& Word) {
    const QString Html =
        QString::fromUtf8(readers::Run("pdftotext", {"-f", QString::number(Page), "-l",
                                                     QString::number(Page), "-bbox", File, "-"})
                              .Output);
    QList<double> Tops;
    const QRegularExpression Box(R"re(<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
    for (auto It = Box.globalMatch(Html); It.hasNext();) {
        const auto Match = It.next();
        if (Match.captured(2) == Word)
            Tops << Match.captured(1).toDouble();
    }
    return Tops;
}

// The page of the current printer in dots at Dpi (0: the printer's own resolution).
QSize PageAt(int Dpi) {
    const platform::TPrinter& Printer = platform::Printer();
    return Dpi > 0 ? Printer.PageRect().size() * Dpi / Printer.Resolution()
                   : Printer.PageRect().size();
}

// The text painted on each page of a report, painting the pages in Order at Dpi (0: the
// printer's resolution); the report must have been started at the same.
std::map<int, QString> PaintInOrder(const TBandedReport& Report, const std::vector<int>& Order,
                                    const QString& Pdf, int Dpi = 0) {
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(Pdf);
    Printer.setPageLayout(platform::Printer().QtPrinter().pageLayout());
    Printer.setResolution(Dpi > 0 ? Dpi : platform::Printer().Resolution());
    QPainter Painter(&Printer);
    for (size_t I = 0; I < Order.size(); ++I) {
        if (I > 0)
            Printer.newPage();
        Report.PaintPage(Painter, PageAt(Dpi), Order[I]);
    }
    Painter.end();
    std::map<int, QString> Pages;
    for (size_t I = 0; I < Order.size(); ++I)
        Pages[Order[I]] = PageText(Pdf, static_cast<int>(I) + 1);
    return Pages;
}

class RecordsReport : public ::testing::Test {
protected:
    void SetUp() override {
        // The PDF printer, as on a machine without printers.
        platform::Printer().UsePrinterNames({});
        // Bare table names must be found in the box's folder, not in the session's.
        WorkingDirectory = engine::Session().WorkingDirectory();
        engine::Session().SetWorkingDirectory(Dir.path().toStdString());
    }
    void TearDown() override {
        engine::Session().SetWorkingDirectory(WorkingDirectory);
        ResetMapMetrics();
    }

    struct TAnswer {
        QString Memo;
        int Zoom = 0;
        bool Preview = false;
    };

    // Runs the command on Selection; while its dialog is shown, types the memo, picks the
    // zoom and presses Print or Preview, then Cancel when the dialog is still open.
    void Run(const QList<TTablePaint*>& Selection, const TAnswer& Answer) {
        DialogShown = false;
        Cancelled = false;
        // Stopped when the command returns, whether or not it showed the dialog.
        QTimer Press;
        Press.setSingleShot(true);
        QObject::connect(&Press, &QTimer::timeout, &Main, [&] {
            TPrnRecodsForm& Dialog = Command.PrnRecods();
            DialogShown = Dialog.isVisible() && Dialog.isModal();
            Dialog.SQLMemo->setPlainText(Answer.Memo);
            Dialog.ZoomComboBox->setCurrentIndex(Answer.Zoom);
            (Answer.Preview ? Dialog.PreviewBitBtn : Dialog.BitBtn1)->click();
            if (Dialog.isVisible()) {
                Cancelled = true;
                Dialog.BitBtn2->click();
            }
        });
        Press.start(0);
        Command.PrintTablerecords1Click(Selection);
    }

    // Prints Memo's records from ORDERS' box to a PDF file at Zoom; the file's name.
    QString PrintOrders(const QString& Memo, const QString& Name, int Zoom = 0) {
        const QString Pdf = Dir.filePath(Name);
        Script.QueuePrinter();
        Script.QueueFile(Pdf);
        Run({Map.Box("ORDERS")}, {Memo, Zoom});
        return Pdf;
    }

    QTemporaryDir Dir;
    std::string WorkingDirectory;
    TSampleMap Map;
    platform::TUiScript Script;
    QWidget Main;
    TPrintJob Job{&Main};
    TPrintRecordsCommand Command{&Main, Job};
    bool DialogShown = false;
    bool Cancelled = false;
};

} // namespace

TEST_F(RecordsReport, TheDialogsAreMadeOnceAndNamed) {
    EXPECT_EQ(PrnRecodsForm, &Command.PrnRecods());
    EXPECT_EQ(QRepTabForm, &Command.QRepTab());
    EXPECT_EQ(Command.PrnRecods().ZoomComboBox->currentText(), "Actual Size");
    EXPECT_EQ(Command.PrnRecods().ZoomComboBox->count(), 3);
}

// The check of Print and Preview: an empty memo closes at once, a query closes only when it
// gives records, and the query is closed whatever came of it.
TEST_F(RecordsReport, TheQueryCheckClosesOnlyForRecordsOrAnEmptyMemo) {
    TPrnRecodsForm& Dialog = Command.PrnRecods();
    Dialog.MainQuery.SetDatabaseName(TSampleMap::Folder().toStdString());
    struct Case {
        const char* Memo;
        bool Preview;
        platform::TModalResult Result; // mrNone: the dialog stays open
        const char* Message;
        bool HasSQL;
    };
    const Case Cases[] = {
        {"", false, platform::mrOk, nullptr, false},
        {"", true, platform::mrYes, nullptr, false},
        {"   \n\n  ", true, platform::mrYes, nullptr, false},
        {"\t", false, platform::mrNone, "Invalid SQL query.", true},
        {"  \t  \n", true, platform::mrNone, "Invalid SQL query.", true},
        {"Select * From NOSUCH", false, platform::mrNone, "Invalid SQL query.", true},
        {"Select * Form ORDERS", true, platform::mrNone, "Invalid SQL query.", true},
        {"Select * From ORDERS Where Freight < 0", false, platform::mrNone,
         "Empty SQL query result.", true},
        {"\nSelect OrderNo From ORDERS", true, platform::mrYes, nullptr, true},
        {"Select OrderNo\n  From ORDERS\nWhere OrderNo = 5150", false, platform::mrOk, nullptr,
         true},
    };
    for (const Case& C : Cases) {
        Script.ClearRecords();
        Dialog.setResult(platform::mrNone);
        Dialog.SQLMemo->setPlainText(QString::fromUtf8(C.Memo));
        C.Preview ? Dialog.PreviewBitBtnClick() : Dialog.BitBtn1Click();
        EXPECT_EQ(Dialog.result(), C.Result) << C.Memo;
        EXPECT_EQ(Dialog.HasSQL(), C.HasSQL) << C.Memo;
        EXPECT_FALSE(Dialog.MainQuery.Active()) << C.Memo;
        // The check reads no further than the first row of a long result.
        if (std::string_view(C.Memo) == "\nSelect OrderNo From ORDERS") {
            EXPECT_TRUE(Dialog.MainQuery.RowsCut());
        }
        EXPECT_EQ(Dialog.SQLMemo->toPlainText(), QString::fromUtf8(C.Memo));
        if (!C.Message) {
            EXPECT_TRUE(Script.Messages().empty()) << C.Memo;
            continue;
        }
        ASSERT_EQ(Script.Messages().size(), 1u) << C.Memo;
        EXPECT_EQ(Script.Messages()[0].Text, C.Message) << C.Memo;
        EXPECT_EQ(Script.Messages()[0].Type, std::string(C.Message).starts_with("Invalid")
                                                 ? platform::mtError
                                                 : platform::mtInformation);
        EXPECT_EQ(Script.Messages()[0].Buttons, platform::mbOK);
    }
}

TEST_F(RecordsReport, TheCommandNeedsOneSelectedBoxAndReadsBareNamesInItsFolder) {
    for (const QList<TTablePaint*>& Selection :
         {QList<TTablePaint*>{}, QList<TTablePaint*>{Map.Box("ORDERS"), Map.Box("ITEMS")}}) {
        Run(Selection, {});
        EXPECT_FALSE(DialogShown) << Selection.size();
    }
    // ITEMS' folder holds ORDERS too; the session's folder holds no table.
    Script.QueueCancel(); // the print dialog
    Run({Map.Box("ITEMS")}, {"Select * From ORDERS"});
    EXPECT_TRUE(DialogShown);
    EXPECT_FALSE(Cancelled);
    EXPECT_TRUE(Script.Messages().empty());
    ASSERT_EQ(Script.Dialogs().size(), 1u);
    EXPECT_EQ(Script.Dialogs()[0].Kind, TDialogKind::Print);
    EXPECT_FALSE(Command.QRepTab().MainQuery.Active()) << "the report's query is closed after";
}

TEST_F(RecordsReport, TheDetailBandHasALabelPerFieldAcrossThePageWrappedWhereItIsFull) {
    TQRepTabForm& Report = Command.QRepTab();
    const std::string Folder = TSampleMap::Folder().toStdString();
    struct Case {
        const char* Sql;
        int Lines;
    };
    for (const Case& C : {Case{"SELECT OrderNo, CustNo FROM ORDERS", 1},
                          Case{"SELECT * FROM ORDERS", 2}, Case{"SELECT * FROM CUSTOMER", 0}}) {
        Report.Prepare(QStringLiteral("t"), {C.Sql}, Folder);
        const auto& Labels = Report.FieldLabels();
        ASSERT_EQ(Labels.size(), Report.MainQuery.FieldCount()) << C.Sql;
        std::set<int> Tops;
        int Right = 0, Top = -1;
        for (std::size_t I = 0; I < Labels.size(); ++I) {
            EXPECT_EQ(Labels[I].first, &Report.MainQuery.Fields(I)) << C.Sql;
            const TReportText& Label = *Labels[I].second;
            EXPECT_GE(Label.Left, TQRepTabForm::DetailLeft) << C.Sql;
            EXPECT_LE(Label.Left + Label.Width, TQRepTabForm::DetailRight) << C.Sql << " " << I;
            // In field order, left to right, a line under another when the page is full.
            if (Label.Top == Top) {
                EXPECT_GT(Label.Left, Right) << C.Sql << " " << I;
            } else {
                EXPECT_GT(Label.Top, Top) << C.Sql << " " << I;
            }
            Top = Label.Top;
            Right = Label.Left + Label.Width;
            Tops.insert(Label.Top);
        }
        if (C.Lines > 0) {
            EXPECT_EQ(static_cast<int>(Tops.size()), C.Lines) << C.Sql;
        }
        EXPECT_GT(Report.DetailQRBand.Height(), *Tops.rbegin()) << C.Sql;
        // The filter prints every record, each label showing its field's value.
        bool Print = false;
        Report.MainQRDetailLinkFilter(Print);
        EXPECT_TRUE(Print);
        for (const auto& [Field, Label] : Labels)
            EXPECT_EQ(Label->Caption, platform::DisplayText(*Field)) << C.Sql;
    }
    Report.Finish();
    EXPECT_FALSE(Report.MainQuery.Active());
    EXPECT_TRUE(Report.FieldLabels().empty());
}

// Every caption prints whole, at the resolutions of common printers, for every table of the
// sample.
TEST_F(RecordsReport, CaptionsPrintWhole) {
    if (!HavePdfReaders())
        GTEST_SKIP() << "pdftotext is missing (scripts/deps.sh --test installs it)";
    TQRepTabForm& Form = Command.QRepTab();
    for (const QString& File : TSampleMap::TableFiles()) {
        Form.Prepare(QStringLiteral("t"),
                     {"SELECT * FROM " + QFileInfo(File).fileName().toStdString() + " LIMIT 1"},
                     TSampleMap::Folder().toStdString());
        for (const int Dpi : {300, 720, 1200}) {
            Form.TabelaQuickReport.Start(PageAt(Dpi), Dpi);
            const QString Text = PaintInOrder(Form.TabelaQuickReport, {0},
                                              Dir.filePath(QStringLiteral("captions.pdf")), Dpi)
                                     .at(0);
            for (std::size_t I = 0; I < Form.MainQuery.FieldCount(); ++I) {
                const QString Caption =
                    QString::fromStdString(Form.MainQuery.Fields(I).FieldName()) + u':';
                EXPECT_TRUE(Text.contains(Caption))
                    << File.toStdString() << " " << Dpi << " " << Caption.toStdString();
            }
        }
    }
    Form.Finish();
}

// A value is cut only where it is a memo's text, or wider than a whole line: a column of the
// sample's tables or an expression's text, however long its first value, prints whole.
TEST_F(RecordsReport, ValuesPrintWhole) {
    if (!HavePdfReaders())
        GTEST_SKIP() << "pdftotext is missing (scripts/deps.sh --test installs it)";
    TQRepTabForm& Form = Command.QRepTab();
    std::vector<std::string> Queries = {
        "SELECT Company || ', ' || City AS Place FROM CUSTOMER ORDER BY LENGTH(Place)"};
    for (const QString& File : TSampleMap::TableFiles())
        Queries.push_back("SELECT * FROM " + QFileInfo(File).fileName().toStdString());
    for (const std::string& Query : Queries) {
        Form.Prepare(QStringLiteral("t"), {Query}, TSampleMap::Folder().toStdString());
        Form.TabelaQuickReport.Start(PageAt(0), platform::Printer().Resolution());
        QString Text =
            PaintInOrder(Form.TabelaQuickReport, {0}, Dir.filePath(QStringLiteral("values.pdf")))
                .at(0);
        for (std::size_t I = 0; I < Form.MainQuery.FieldCount(); ++I) {
            const engine::TField& Field = Form.MainQuery.Fields(I);
            if (Field.DataType() == engine::TFieldType::ftMemo ||
                Field.DataType() == engine::TFieldType::ftFmtMemo)
                Text.remove(QRegularExpression(
                    QRegularExpression::escape(QString::fromStdString(Field.FieldName()) + u':') +
                    QStringLiteral("[^\n]*")));
        }
        EXPECT_FALSE(Text.contains(QChar(0x2026))) << Query << "\n" << Text.toStdString();
    }
    Form.Finish();
}

// Printed from a query over the sample database and read back: every record once and in
// order, as many on a page as fit above its footer, the page numbers, and the count.
TEST_F(RecordsReport, PagesHoldAsManyRecordsAsFitAndTheSummaryCountsThem) {
    if (!HavePdfReaders())
        GTEST_SKIP() << "pdftotext is missing (scripts/deps.sh --test installs it)";
    const QString Query = QStringLiteral("Select OrderNo From ORDERS Order By OrderNo");
    const QString All = PrintOrders(Query, QStringLiteral("all.pdf"));
    ASSERT_GE(PdfPages(All), 3);
    const QList<int> First = NumbersAfter(PageText(All, 1), QStringLiteral("OrderNo:"));
    const int OnFirst = static_cast<int>(First.size());
    const int PerPage =
        static_cast<int>(NumbersAfter(PageText(All, 2), QStringLiteral("OrderNo:")).size());
    ASSERT_GT(OnFirst, 10);
    EXPECT_GT(PerPage, OnFirst) << "the title takes room on the first page only";
    // A record more would not fit above the footer: the footer is one or two records below
    // the last on the page.
    for (int Page : {1, 2}) {
        const QList<double> Records = WordTops(All, Page, QStringLiteral("OrderNo:"));
        const QList<double> Footer = WordTops(All, Page, QStringLiteral("Page"));
        ASSERT_GE(Records.size(), 2);
        ASSERT_EQ(Footer.size(), 1);
        const double Pitch = Records[1] - Records[0];
        const double Below = (Footer[0] - Records.back()) / Pitch;
        EXPECT_GE(Below, 1.0) << Page;
        EXPECT_LT(Below, 2.2) << Page;
    }

    struct Case {
        int Records;
        std::vector<int> PerPageSeen; // records on each page
    };
    std::vector<Case> Cases = {
        {1, {1}},
        {OnFirst - 2, {OnFirst - 2}},
        // A full last page leaves no room for the summary, which goes on a page of its own.
        {OnFirst, {OnFirst, 0}},
        {OnFirst + 1, {OnFirst, 1}},
        {OnFirst + PerPage - 2, {OnFirst, PerPage - 2}},
        {OnFirst + PerPage, {OnFirst, PerPage, 0}},
    };
    // All of them: the pages after the first full but the last, which has room to spare for
    // the summary unless it is nearly full.
    Case Whole{150, {OnFirst}};
    for (int Left = 150 - OnFirst; Left > 0; Left -= PerPage)
        Whole.PerPageSeen.push_back(std::min(Left, PerPage));
    if (Whole.PerPageSeen.back() + 2 <= PerPage)
        Cases.push_back(Whole);
    for (const Case& C : Cases) {
        const QString Pdf = C.Records == 150
                                ? All
                                : PrintOrders(Query + QStringLiteral(" Limit %1").arg(C.Records),
                                              QStringLiteral("n%1.pdf").arg(C.Records));
        const int Pages = static_cast<int>(C.PerPageSeen.size());
        ASSERT_EQ(PdfPages(Pdf), Pages) << C.Records;
        QList<int> Seen;
        for (int Page = 1; Page <= Pages; ++Page) {
            const QString Text = PageText(Pdf, Page);
            const QList<int> Orders = NumbersAfter(Text, QStringLiteral("OrderNo:"));
            EXPECT_EQ(Orders.size(), C.PerPageSeen[static_cast<size_t>(Page - 1)])
                << C.Records << " page " << Page;
            Seen << Orders;
            EXPECT_EQ(NumbersAfter(Text, QStringLiteral("Page #")), QList<int>{Page}) << C.Records;
            EXPECT_EQ(Text.contains(QStringLiteral("Table Report")), Page == 1) << C.Records;
            EXPECT_EQ(NumbersAfter(Text, QStringLiteral("Printed Records:")),
                      Page == Pages ? QList<int>{C.Records} : QList<int>{})
                << C.Records << " page " << Page;
        }
        QList<int> Expected;
        for (int I = 1; I <= C.Records; ++I)
            Expected << 5000 + I;
        EXPECT_EQ(Seen, Expected) << C.Records;
    }
    EXPECT_FALSE(Command.PrnRecods().MainQuery.Active());
    EXPECT_FALSE(Command.QRepTab().MainQuery.Active());
}

// An empty memo prints the whole table of the box; the zoom puts 1, 4 or 12 report pages on
// each sheet, in order.
TEST_F(RecordsReport, AnEmptyMemoPrintsTheWholeTableAtEachZoom) {
    if (!HavePdfReaders())
        GTEST_SKIP() << "pdftotext is missing (scripts/deps.sh --test installs it)";
    std::optional<int> ReportPages;
    for (const int Zoom : {0, 1, 2}) {
        const QString Pdf = Dir.filePath(QStringLiteral("items%1.pdf").arg(Zoom));
        Script.ClearRecords();
        Script.QueuePrinter();
        Script.QueueFile(Pdf);
        Run({Map.Box("ITEMS")}, {QString(), Zoom});
        ASSERT_FALSE(Cancelled);
        const int Sheets = PdfPages(Pdf);
        ASSERT_GT(Sheets, 0) << Zoom;
        QList<int> Numbers;
        QString Text;
        for (int Sheet = 1; Sheet <= Sheets; ++Sheet) {
            const QString Page = PageText(Pdf, Sheet);
            QList<int> OnSheet = NumbersAfter(Page, QStringLiteral("Page #"));
            std::sort(OnSheet.begin(), OnSheet.end());
            EXPECT_LE(OnSheet.size(), Zoom == 0 ? 1 : Zoom == 1 ? 4 : 12) << Zoom;
            if (Sheet < Sheets) {
                EXPECT_EQ(OnSheet.size(), Zoom == 0 ? 1 : Zoom == 1 ? 4 : 12) << Zoom;
            }
            Numbers << OnSheet;
            Text += Page;
        }
        if (!ReportPages)
            ReportPages = static_cast<int>(Numbers.size());
        QList<int> Expected;
        for (int I = 1; I <= *ReportPages; ++I)
            Expected << I;
        EXPECT_EQ(Numbers, Expected) << Zoom;
        EXPECT_EQ(NumbersAfter(Text, QStringLiteral("Printed Records:")), QList<int>{412}) << Zoom;
        EXPECT_TRUE(Text.contains(QStringLiteral("ITEMS.DB"))) << Zoom;
    }
    EXPECT_GT(*ReportPages, 4);
}

// The report's pages are portrait; the printer keeps the orientation the map prints in.
TEST_F(RecordsReport, TheReportPrintsInPortraitAndLeavesThePrinterAsItWas) {
    if (!HavePdfReaders())
        GTEST_SKIP() << "pdfinfo is missing (scripts/deps.sh --test installs it)";
    platform::TPrinter& Printer = platform::Printer();
    Printer.SetOrientation(QPageLayout::Landscape);
    const QString Pdf = PrintOrders(QStringLiteral("Select OrderNo From ORDERS"), "portrait.pdf");
    EXPECT_EQ(Printer.Orientation(), QPageLayout::Landscape);
    Printer.SetOrientation(QPageLayout::Portrait);
    const QString Info = QString::fromUtf8(readers::Run("pdfinfo", {Pdf}).Output);
    const auto Size =
        QRegularExpression(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+))")).match(Info);
    ASSERT_TRUE(Size.hasMatch()) << Info.toStdString();
    EXPECT_LT(Size.captured(1).toDouble(), Size.captured(2).toDouble());
}

TEST_F(RecordsReport, PreviewShowsThePagesAndPrintsOnlyWhenAsked) {
    const QString Pdf = Dir.filePath(QStringLiteral("previewed.pdf"));
    struct Case {
        const char* Name;
        bool Preview;
        std::function<void()> Queue;
        std::vector<TDialogKind> Shown;
        bool Printed;
    };
    const Case Cases[] = {
        {"preview closed", true, [&] { Script.QueueCancel(); }, {TDialogKind::PrintPreview}, false},
        {"print dialog cancelled",
         false,
         [&] { Script.QueueCancel(); },
         {TDialogKind::Print},
         false},
        {"printed from the preview",
         true,
         [&] {
             Script.QueuePrinter(); // the preview's Print
             Script.QueuePrinter(); // the print dialog
             Script.QueueFile(Pdf);
         },
         {TDialogKind::PrintPreview, TDialogKind::Print, TDialogKind::Save},
         true},
    };
    for (const Case& C : Cases) {
        Script.ClearRecords();
        QFile::remove(Pdf);
        C.Queue();
        Run({Map.Box("ORDERS")}, {QStringLiteral("Select * From ORDERS"), 0, C.Preview});
        std::vector<TDialogKind> Shown;
        for (const platform::TShownDialog& D : Script.Dialogs())
            Shown.push_back(D.Kind);
        EXPECT_EQ(Shown, C.Shown) << C.Name;
        EXPECT_EQ(Script.PendingDialogAnswers(), 0) << C.Name;
        EXPECT_EQ(QFile::exists(Pdf), C.Printed) << C.Name;
        EXPECT_FALSE(Command.QRepTab().MainQuery.Active()) << C.Name;
    }
    EXPECT_EQ(Script.Dialogs()[0].Title, "Print Preview - Table Report - Select * From ORDERS");
}

// The preview paints the pages it shows, in any order: each shows its own records, and the
// last the count of all, however they were reached.
TEST_F(RecordsReport, AnyPageCanBePaintedFirst) {
    if (!HavePdfReaders())
        GTEST_SKIP() << "pdftotext is missing (scripts/deps.sh --test installs it)";
    TQRepTabForm& Form = Command.QRepTab();
    Form.Prepare(QStringLiteral("t"), {"SELECT OrderNo FROM ORDERS ORDER BY OrderNo"},
                 TSampleMap::Folder().toStdString());
    TBandedReport& Report = Form.TabelaQuickReport;
    const platform::TPrinter& Printer = platform::Printer();
    Report.Start(Printer.PageRect().size(), Printer.Resolution());
    const int Pages = Report.PageCount();
    ASSERT_GE(Pages, 3);
    const int Last = Pages - 1;
    std::vector<int> InOrder, LastFirst{Last};
    for (int Page = 0; Page < Pages; ++Page) {
        InOrder.push_back(Page);
        if (Page != Last)
            LastFirst.push_back(Page);
    }
    const auto Forward = PaintInOrder(Report, InOrder, Dir.filePath("forward.pdf"));
    Report.Start(Printer.PageRect().size(), Printer.Resolution());
    const auto Backward = PaintInOrder(Report, LastFirst, Dir.filePath("backward.pdf"));
    for (int Page = 0; Page < Pages; ++Page)
        EXPECT_EQ(NumbersAfter(Backward.at(Page), QStringLiteral("OrderNo:")),
                  NumbersAfter(Forward.at(Page), QStringLiteral("OrderNo:")))
            << Page;
    EXPECT_EQ(NumbersAfter(Backward.at(Last), QStringLiteral("Printed Records:")), QList<int>{150});

    // A record the filter refuses leaves its place empty and is not counted.
    Report.OnFilter = [&Form](bool& Print) {
        Form.MainQRDetailLinkFilter(Print);
        Print = Form.MainQuery.Fields(0).Value().AsInt() % 2 == 0;
    };
    Report.Start(Printer.PageRect().size(), Printer.Resolution());
    const auto Even = PaintInOrder(Report, {Last, 1}, Dir.filePath("even.pdf"));
    EXPECT_EQ(NumbersAfter(Even.at(Last), QStringLiteral("Printed Records:")), QList<int>{75});
    QList<int> Expected;
    for (int Order : NumbersAfter(Forward.at(1), QStringLiteral("OrderNo:")))
        if (Order % 2 == 0)
            Expected << Order;
    EXPECT_EQ(NumbersAfter(Even.at(1), QStringLiteral("OrderNo:")), Expected);
    Report.OnFilter = [&Form](bool& Print) { Form.MainQRDetailLinkFilter(Print); };
    Form.Finish();
}
