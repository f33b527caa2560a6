#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/UiScript.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A document of Pages pages, counting the pages it is asked to paint.
struct TCountingDocument {
    int Pages = 3;
    int Painted = 0;
    void Paint(QPrinter& Printer) {
        QPainter Painter(&Printer);
        for (int I = 0; I < Pages; ++I) {
            if (I > 0)
                Printer.newPage();
            Painter.drawText(100, 100, QStringLiteral("page %1").arg(I + 1));
            ++Painted;
        }
    }
};

} // namespace

TEST(PrintPreviewDialog, ShowsThePagesAndTellsWhetherToPrint) {
    for (const bool Print : {true, false}) {
        TCountingDocument Document;
        TPrintPreviewDialog Preview;
        Preview.Title = QStringLiteral("Print Preview - map");
        Preview.PaintRequest = [&](QPrinter& P) { Document.Paint(P); };
        QString Title;
        QTimer::singleShot(100, [&] {
            auto* Shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(Shown, nullptr);
            Title = Shown->windowTitle();
            Print ? Shown->accept() : Shown->reject();
        });
        EXPECT_EQ(Preview.Execute(), Print);
        EXPECT_EQ(Title, "Print Preview - map");
        EXPECT_GE(Document.Painted, Document.Pages) << "every page was previewed";
    }
}

TEST(PrintPreviewDialog, AScriptAnswersItAfterThePagesArePainted) {
    TUiScript Script;
    TCountingDocument Document;
    TPrintPreviewDialog Preview;
    Preview.PaintRequest = [&](QPrinter& P) { Document.Paint(P); };
    Script.QueuePrinter();
    EXPECT_TRUE(Preview.Execute());
    EXPECT_EQ(Document.Painted, 3);
    EXPECT_FALSE(Preview.Execute()) << "unanswered, it is cancelled";
    ASSERT_EQ(Script.Dialogs().size(), 2u);
    EXPECT_EQ(Script.Dialogs()[0].Kind, TDialogKind::PrintPreview);
    EXPECT_EQ(Script.Dialogs()[0].FileName, Printer().PrinterName());
    // A file answer is not a preview's.
    Script.QueueFile(QStringLiteral("x.pdf"));
    EXPECT_THROW(Preview.Execute(), EUiScriptError);
}
