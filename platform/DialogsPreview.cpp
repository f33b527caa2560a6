#include "platform/Dialogs.h"
#include "platform/Printer.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace platform {

namespace {

// The pages at the size of the window, with Print and Cancel.
class TPreviewWindow : public QDialog {
public:
    TPreviewWindow(QWidget* parent, const QString& title,
                   const std::function<void(QPrinter&)>& paint)
        : QDialog(parent) {
        setWindowTitle(title);
        setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
        auto* layout = new QVBoxLayout(this);
        FPreview = new QPrintPreviewWidget(&Printer().QtPrinter(), this);
        FPreview->setViewMode(QPrintPreviewWidget::AllPagesView);
        FPreview->setZoomMode(QPrintPreviewWidget::FitInView);
        connect(FPreview, &QPrintPreviewWidget::paintRequested, this,
                [paint](QPrinter* printer) { paint(*printer); });
        layout->addWidget(FPreview, 1);
        auto* buttons = new QDialogButtonBox(this);
        auto* zoomIn = buttons->addButton(QStringLiteral("Zoom In"), QDialogButtonBox::ActionRole);
        auto* zoomOut =
            buttons->addButton(QStringLiteral("Zoom Out"), QDialogButtonBox::ActionRole);
        auto* print = buttons->addButton(QStringLiteral("Print"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QDialogButtonBox::Cancel);
        print->setDefault(true);
        connect(zoomIn, &QPushButton::clicked, FPreview, [this] { FPreview->zoomIn(); });
        connect(zoomOut, &QPushButton::clicked, FPreview, [this] { FPreview->zoomOut(); });
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        resize(720, 820);
    }

    QPrintPreviewWidget* Preview() const { return FPreview; }

private:
    QPrintPreviewWidget* FPreview;
};

} // namespace

bool TPrintPreviewDialog::Execute(QWidget* parent) {
    TShownDialog shown;
    shown.Kind = TDialogKind::PrintPreview;
    shown.Title = Title;
    shown.FileName = Printer().PrinterName();
    if (TUiScript* script = TUiScript::Active()) {
        // The pages are painted as the preview would paint them, so that what a script
        // confirms has been drawn.
        QTemporaryDir dir;
        QPrinter pages(QPrinter::HighResolution);
        pages.setOutputFormat(QPrinter::PdfFormat);
        pages.setOutputFileName(dir.filePath(QStringLiteral("preview.pdf")));
        pages.setPageLayout(Printer().QtPrinter().pageLayout());
        pages.setResolution(Printer().Resolution());
        if (PaintRequest)
            PaintRequest(pages);
        script->AnswerDialog(shown);
        return shown.Accepted;
    }
    TPreviewWindow window(
        parent, Title.isEmpty() ? QStringLiteral("Print Preview") : Title,
        PaintRequest ? PaintRequest : [](QPrinter&) {});
    return window.exec() == QDialog::Accepted;
}

} // namespace platform
