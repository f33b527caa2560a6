#pragma once

#include "engine/components/DataSource.h"
#include "engine/components/Query.h"
#include "platform/UiScript.h"

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Print Table Records: the SQL query whose records print, the zoom, and Print or Preview.
// Both buttons run the query before the dialog closes: one that gives no records or fails
// keeps the dialog open with a message. An empty memo closes it at once.
class TPrnRecodsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 415;
    static constexpr int DesignClientHeight = 207;

    explicit TPrnRecodsForm(QWidget* Parent = nullptr);

    QLabel* ZoomLabel = nullptr;
    QComboBox* ZoomComboBox = nullptr;
    QLabel* SQLLabel = nullptr;
    QPlainTextEdit* SQLMemo = nullptr;
    QLabel* ExamplesLabel = nullptr;
    QFrame* ExamplePanel = nullptr;
    QPushButton* BitBtn1 = nullptr; // Print
    QPushButton* PreviewBitBtn = nullptr;
    QPushButton* BitBtn2 = nullptr; // Cancel

    // The query the check runs, in the default session; the command names its folder.
    engine::TQuery MainQuery;
    engine::TDataSource MainDataSource{&MainQuery};

    void FormCreate();
    void BitBtn1Click();
    void PreviewBitBtnClick();

    // The memo's lines, as the query takes them.
    std::vector<std::string> SQLLines() const;
    // The memo held a line that is not blank at the last check.
    bool HasSQL() const { return FHasSQL; }
    // Shows the dialog modally: mrOk for Print, mrYes for Preview, mrCancel otherwise.
    platform::TModalResult ShowModal();

private:
    // The check of both buttons; Result is the button's.
    void CheckQuery(platform::TModalResult Result);

    bool FHasSQL = false;
};

// Created at start-up; lives until the program ends.
extern TPrnRecodsForm* PrnRecodsForm;
