/*
 * Builds a fixed-size modal dialog that takes an SQL text and a zoom, and tries the query before a
 * printing button may close it. Print and Preview share CheckQuery and differ in the modal result
 * they hand it. A query that opens and has a record passes that result to done(); a failing or
 * empty one shows a message and leaves the dialog open with its text. ShowModal then narrows the
 * result to three values, and HasSQL tells the caller whether there was a query at all.
 */
#include "printing/Rec_Prn.h"

#include "platform/CanvasFont.h"
#include "platform/MessageDlg.h"
#include "printing/ZoomList.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

TPrnRecodsForm* PrnRecodsForm = nullptr;

namespace {

// Word wrap lets the width given by the layout decide where the text breaks. The parent owns the
// label and deletes it.
QLabel* Example(const QString& Text, QWidget* Parent) {
    auto* Label = new QLabel(Text, Parent);
    Label->setWordWrap(true);
    Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return Label;
}

} // namespace

TPrnRecodsForm::TPrnRecodsForm(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(QStringLiteral("Print Table Records"));
    // A dialog border without the caption bar's buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(DesignClientWidth, DesignClientHeight);
    setFont(platform::MakeFormFont(QStringLiteral("Arial"), 11));
    QPalette Colours = palette();
    Colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(Colours);

    ZoomLabel = new QLabel(QStringLiteral("Zoom"), this);
    ZoomLabel->move(8, 4);
    ZoomComboBox = new QComboBox(this);
    ZoomComboBox->setGeometry(8, 20, 97, 21);
    ZoomLabel->setBuddy(ZoomComboBox);

    SQLLabel = new QLabel(QStringLiteral("SQL"), this);
    SQLLabel->move(8, 48);
    SQLMemo = new QPlainTextEdit(this);
    SQLMemo->setGeometry(8, 64, 317, 78);
    // The Tab key types a tab into the memo instead of moving the focus, so a line can hold tabs,
    // which CheckQuery counts as text.
    SQLMemo->setTabChangesFocus(false);
    SQLLabel->setBuddy(SQLMemo);

    ExamplesLabel = new QLabel(QStringLiteral("Examples"), this);
    ExamplesLabel->move(8, 148);
    ExamplePanel = new QFrame(this);
    ExamplePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ExamplePanel->setGeometry(8, 163, 317, 37);
    // Each example in two lines of a face a little smaller than the dialog's, the shorter
    // one in as much width as its first words take.
    ExamplePanel->setFont(platform::MakeFormFont(QStringLiteral("Arial"), 10));
    auto* Examples = new QHBoxLayout(ExamplePanel);
    Examples->setContentsMargins(4, 1, 4, 1);
    Examples->setSpacing(4);
    QLabel* First = Example(QStringLiteral("Select * From Table1 Where NumEmp > 1"), ExamplePanel);
    // The fixed width forces the break after "Table1"; the other example has stretch 1 and takes
    // the rest of the panel.
    First->setFixedWidth(
        First->fontMetrics().horizontalAdvance(QStringLiteral("Select * From Table1 ")));
    Examples->addWidget(First);
    auto* Divider = new QFrame(ExamplePanel);
    Divider->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    Examples->addWidget(Divider);
    Examples->addWidget(
        Example(QStringLiteral("Select NumEmp,NameEmp From Table1 Where NameEmp Like %Veskira%"),
                ExamplePanel),
        1);

    BitBtn1 = new QPushButton(QStringLiteral("Print"), this);
    BitBtn1->setGeometry(336, 120, 75, 25);
    BitBtn1->setDefault(true);
    PreviewBitBtn = new QPushButton(QStringLiteral("Preview"), this);
    PreviewBitBtn->setGeometry(336, 148, 75, 25);
    // With auto-default off, the button does not become the default when it gets the focus, so
    // Enter still means Print. Cancel is set the same way.
    PreviewBitBtn->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setGeometry(336, 176, 75, 25);
    BitBtn2->setAutoDefault(false);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(PreviewBitBtn, &QPushButton::clicked, this, [this] { PreviewBitBtnClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
    // The check only needs to know that there is a row: it reads one, whatever the result's size.
    MainQuery.SetMaxRows(1);
    // Comes after the widgets are made, because it fills ZoomComboBox.
    FormCreate();
}

void TPrnRecodsForm::FormCreate() {
    FillZoomList(ZoomComboBox);
}

void TPrnRecodsForm::BitBtn1Click() {
    CheckQuery(platform::mrOk);
}

void TPrnRecodsForm::PreviewBitBtnClick() {
    CheckQuery(platform::mrYes);
}

// Blank lines are kept, so an empty memo gives one empty string and not an empty vector. The text
// is converted to UTF-8.
std::vector<std::string> TPrnRecodsForm::SQLLines() const {
    std::vector<std::string> Lines;
    for (const QString& Line : SQLMemo->toPlainText().split(u'\n'))
        Lines.push_back(Line.toStdString());
    return Lines;
}

void TPrnRecodsForm::CheckQuery(platform::TModalResult Result) {
    // Only spaces are blanks here: a line holding a tab is text, and is run.
    FHasSQL = false;
    for (const QString& Line : SQLMemo->toPlainText().split(u'\n')) {
        // A line of three spaces gives 3 > 3 and is blank, as is an empty line with 0 > 0; two
        // spaces and a letter give 3 > 2 and count as text.
        if (Line.size() > Line.count(u' ')) {
            FHasSQL = true;
            break;
        }
    }
    // Without a query there is nothing to try: the dialog closes with the button's result, and
    // FHasSQL stays false for the caller to see.
    if (!FHasSQL) {
        done(Result);
        return;
    }
    bool HasRecords = false;
    try {
        MainQuery.Close();
        MainQuery.ClearSQL();
        MainQuery.SetSQL(SQLLines());
        MainQuery.Open();
        // The answer is kept in a local, so the query is already closed when the dialog ends or
        // the message shows.
        HasRecords = MainQuery.RecordCount() != 0;
        MainQuery.Close();
    } catch (const std::exception&) {
        // An exception skips the Close above, so the query is closed here too, and the next press
        // starts from a closed one.
        MainQuery.Close();
        platform::MessageDlg(QStringLiteral("Invalid SQL query."), platform::mtError,
                             platform::mbOK);
        return;
    }
    if (HasRecords)
        done(Result);
    else
        platform::MessageDlg(QStringLiteral("Empty SQL query result."), platform::mtInformation,
                             platform::mbOK);
}

platform::TModalResult TPrnRecodsForm::ShowModal() {
    const int Result = exec();
    // Escape ends exec() with QDialog's own rejected code; whatever is neither Print nor Preview
    // becomes mrCancel here.
    return Result == platform::mrOk || Result == platform::mrYes ? Result : platform::mrCancel;
}
