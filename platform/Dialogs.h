#pragma once

#include "platform/UiScript.h"

#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QSize;
class QWidget;

namespace platform {

using TOpenOptions = unsigned;
enum TOpenOption : TOpenOptions {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofShowHelp = 1u << 4,
    ofNoValidate = 1u << 5,
    ofAllowMultiSelect = 1u << 6,
    ofExtensionDifferent = 1u << 7,
    ofPathMustExist = 1u << 8,
    ofFileMustExist = 1u << 9,
    ofCreatePrompt = 1u << 10,
    ofShareAware = 1u << 11,
    ofNoReadOnlyReturn = 1u << 12,
    ofNoTestFileCreate = 1u << 13,
};

// Open-file dialog component. Filter is written "Description|pattern;pattern|..."
// and FilterIndex counts from 1. Execute shows the dialog (or asks the active
// TUiScript) and on confirmation sets Files and FileName (the first of Files).
class TOpenDialog {
public:
    TOpenDialog() = default;
    virtual ~TOpenDialog() = default;

    QString FileName;
    QStringList Files;
    QString Filter;
    int FilterIndex = 1;
    QString DefaultExt; // "map", ".map" and "*.map" all mean the same
    QString InitialDir;
    QString Title;
    TOpenOptions Options = 0;
    int HelpContext = 0;
    // Where files are found in ways the dialog does not know (names in another
    // case): a typed name that does not exist as written is passed in as a full
    // path, and the path returned (empty: none) is taken in its place before the
    // dialog checks it. The dialog is then always Qt's own.
    std::function<QString(const QString& path)> ResolveName;

    bool Execute(QWidget* parent = nullptr);

    // "Map files|*.map" -> {"Map files (*.map)"}; patterns split at ';'.
    static QStringList QtNameFilters(const QString& filter);
    // Appends DefaultExt to a name that has no extension.
    QString WithDefaultExt(const QString& name) const;

protected:
    virtual TDialogKind Kind() const { return TDialogKind::Open; }

private:
    bool ExecuteQt(QWidget* parent, QStringList& chosen);
};

// Save-file dialog component: as the open dialog, with ofOverwritePrompt
// honoured by the real dialog.
class TSaveDialog : public TOpenDialog {
protected:
    TDialogKind Kind() const override { return TDialogKind::Save; }
};

// Print dialog: confirms the current printer (Printer()) and its settings.
class TPrintDialog {
public:
    virtual ~TPrintDialog() = default;
    QString Title;
    int HelpContext = 0;
    // After the dialog was confirmed printing to a file, the file it named; else empty.
    QString FileName;
    bool Execute(QWidget* parent = nullptr);

protected:
    virtual TDialogKind Kind() const { return TDialogKind::Print; }
};

// Printer setup dialog: chooses the current printer, paper and orientation.
class TPrinterSetupDialog : public TPrintDialog {
protected:
    TDialogKind Kind() const override { return TDialogKind::PrinterSetup; }
};

// Print preview: the pages of a document as the current printer (Printer()) will print them.
// PaintPage paints page Index on a painter whose origin is the printable area's top-left,
// PageSize device pixels of the printer large; the window paints only the pages in view.
// Execute shows the pages (or asks the active TUiScript, and then still paints every page, on
// a printer like the current one) and is true when the user chose to print.
class TPrintPreviewDialog {
public:
    QString Title;
    int PageCount = 0;
    std::function<void(QPainter&, const QSize& PageSize, int Index)> PaintPage;
    bool Execute(QWidget* parent = nullptr);
};

} // namespace platform
