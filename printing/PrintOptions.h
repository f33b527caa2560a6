#pragma once

#include "platform/Dialogs.h"
#include "platform/UiScript.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

// What the two print dialogs share: the current printer in the "Printer" group, the
// "Options" button that runs the platform's print dialog, and "Print" and "Cancel". The
// options chosen stay in the controls after the dialog closes.
class TPrintOptionsForm : public QDialog {
    Q_OBJECT
public:
    QGroupBox* PrinterGroupBox = nullptr;
    QLineEdit* PrinterSelectedEdit = nullptr;
    QPushButton* PrinterSetupBitBtn = nullptr;
    QPushButton* BitBtn1 = nullptr; // Print
    QPushButton* BitBtn2 = nullptr; // Cancel
    platform::TPrintDialog TablePrintDialog;

    // Shows the dialog modally: mrOk for Print, mrCancel otherwise.
    platform::TModalResult ShowModal();
    // Options: the platform's print dialog; once confirmed, the printer now current.
    void PrinterSetupBitBtnClick();
    // The current printer's name in the Printer group.
    void ShowCurrentPrinter();
    // Run every time the dialog becomes the active window.
    virtual void FormActivate();

protected:
    struct TLayout {
        int ClientWidth, ClientHeight;
        int PrinterGroupHeight;
        int PrintTop, CancelTop;
    };
    TPrintOptionsForm(QWidget* Parent, const QString& Caption, const TLayout& Layout);
    void showEvent(QShowEvent* Event) override;
};
