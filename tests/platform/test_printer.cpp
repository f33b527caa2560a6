/*
 * Checks a printer object that falls back to writing PDF files when the system offers no printer.
 * The tests cover its paper and page measures, the choice among printer names, text measuring and
 * the course of a document. A document runs from BeginDoc through NewPage to EndDoc, and calls out
 * of that order throw EPrinterError. Several tests pass an empty name list first, which selects
 * the PDF printer whatever is installed on the machine.
 */
#include "platform/Printer.h"

#include <QFile>
#include <QLocale>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// FSaved is default constructed before the constructor body runs, so it holds the default locale
// that was in force until then. The destructor puts it back, which keeps one test's locale from
// leaking into the next.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(FSaved); }

private:
    QLocale FSaved;
};

} // namespace

TEST(Printer, StandardPaperFollowsTheLocale) {
    {
        // The inner block ends this scope before the German one begins, so each saves and restores
        // the same original locale.
        LocaleScope us(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(TPrinter::StandardPageSize(), QPageSize::Letter);
    }
    LocaleScope de(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TPrinter::StandardPageSize(), QPageSize::A4);
}

TEST(Printer, WithoutPrintersItIsAPdfPrinterWithTheLocalePaper) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed here; the PDF fallback is not in use";
    struct Case {
        QLocale Locale;
        QPageSize::PageSizeId Paper;
    };
    // The locale is set before the printer is constructed, since the default paper is taken from
    // the locale in force.
    for (const Case& c :
         {Case{QLocale(QLocale::German, QLocale::Germany), QPageSize::A4},
          Case{QLocale(QLocale::English, QLocale::UnitedStates), QPageSize::Letter}}) {
        LocaleScope scope(c.Locale);
        TPrinter printer;
        EXPECT_EQ(printer.Printers(), QStringList{TPrinter::PdfPrinterName()});
        EXPECT_EQ(printer.PrinterName(), TPrinter::PdfPrinterName());
        EXPECT_EQ(printer.PrinterIndex(), 0);
        EXPECT_TRUE(printer.IsPdf());
        EXPECT_EQ(printer.PageSize().id(), c.Paper);
        EXPECT_EQ(printer.Resolution(), 300);
        EXPECT_EQ(printer.PaperRect().size(), QPageSize(c.Paper).sizePixels(300));
        EXPECT_TRUE(printer.PaperRect().contains(printer.PageRect()));
        EXPECT_EQ(printer.PageWidth(), printer.PageRect().width());
        EXPECT_EQ(printer.PageHeight(), printer.PageRect().height());
        EXPECT_GT(printer.PageHeight(), printer.PageWidth());
        // A4 is about 2480 pixels wide at 300 dpi, so the limit leaves room for margins.
        EXPECT_GT(printer.PageWidth(), 2000); // about 8 inches at 300 dpi
        EXPECT_EQ(printer.Orientation(), QPageLayout::Portrait);
    }
}

TEST(Printer, OrientationSwapsThePrintableSize) {
    TPrinter printer;
    // Both sizes are read before the turn, because the same calls give the swapped values
    // afterwards.
    const int width = printer.PageWidth();
    const int height = printer.PageHeight();
    printer.SetOrientation(QPageLayout::Landscape);
    EXPECT_EQ(printer.Orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.PageWidth(), height);
    EXPECT_EQ(printer.PageHeight(), width);
}

TEST(Printer, ChoosingAmongPrinters) {
    TPrinter printer;
    printer.UsePrinterNames({"Laser", "Plotter"});
    EXPECT_EQ(printer.PrinterName(), "Laser");
    EXPECT_TRUE(printer.SetPrinterName("Plotter"));
    EXPECT_EQ(printer.PrinterIndex(), 1);
    EXPECT_FALSE(printer.SetPrinterName("Nobody"));
    // With two names only 0 and 1 are valid. Both bad indexes, like the unknown name before them,
    // must leave "Plotter" selected.
    printer.SetPrinterIndex(5);
    printer.SetPrinterIndex(-1);
    EXPECT_EQ(printer.PrinterName(), "Plotter");
    EXPECT_GT(printer.PageWidth(), 0); // names that are no real printer print as PDF
    printer.UsePrinterNames({});
    EXPECT_EQ(printer.PrinterName(), TPrinter::PdfPrinterName());
}

TEST(Printer, CanvasMeasuresAtThePrinterResolution) {
    TPrinter printer;
    printer.UsePrinterNames({});
    TCanvas& canvas = printer.Canvas();
    canvas.Font.Name = "Arial";
    canvas.Font.Size = 8;
    const int width = canvas.TextWidth("ABCDEFGHIJKLMNOPQRSTUVXZabcdefghijklmnopqrstuvxz");
    const int height = canvas.TextHeight("A");
    // 8 points at 300 dpi is 33 pixels; the text is far wider than on a 96-dpi screen.
    EXPECT_GE(height, 33);
    // The string has 48 characters, so this asks for more than 10 pixels each on average.
    EXPECT_GT(width, 48 * 10);
    EXPECT_FALSE(printer.Printing());
}

TEST(Printer, PdfPrinterWritesTheDocumentToItsFile) {
    QTemporaryDir dir;
    TPrinter printer;
    printer.UsePrinterNames({});
    printer.SetOutputFileName(dir.filePath("map.pdf"));
    // No document is open yet, so there is no page to follow.
    EXPECT_THROW(printer.NewPage(), EPrinterError);
    printer.BeginDoc("Morkaline - Untitled.Map");
    ASSERT_TRUE(printer.Printing());
    EXPECT_THROW(printer.BeginDoc("again"), EPrinterError);
    printer.SetPrinterIndex(0); // ignored while printing
    printer.Canvas().Rectangle(0, 0, printer.PageWidth(), printer.PageHeight());
    printer.Canvas().TextOut(100, 100, "Page 1");
    printer.NewPage();
    printer.Canvas().TextOut(100, 100, "Page 2");
    // The file is complete only after EndDoc, so it is read back after this call.
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    QFile pdf(dir.filePath("map.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The lookahead keeps out "/Type /Pages", the node that lists the pages. BeginDoc opens the
    // first page and NewPage adds one, which makes two matches.
    const QRegularExpression page(QStringLiteral(R"(/Type\s*/Page(?!s))"));
    EXPECT_EQ(QString::fromLatin1(bytes).count(page), 2);
}

TEST(Printer, PdfPrinterThatCannotWriteItsFileFails) {
    QTemporaryDir dir;
    TPrinter printer;
    printer.UsePrinterNames({});
    // The temporary folder exists but the subfolder does not, so the file cannot be created. The
    // failed BeginDoc must leave the printer idle.
    printer.SetOutputFileName(dir.filePath("no-such-folder/map.pdf"));
    EXPECT_THROW(printer.BeginDoc("Map"), EPrinterError);
    EXPECT_FALSE(printer.Printing());
}
