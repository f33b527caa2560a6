#include "ArrangedMap.h"
#include "mapwindow/Find.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

const QStringList Tables = {"ORDERS", "CUSTOMER", "ORDITEMS"};

QStringList Items(const TFindForm& Dialog) {
    QStringList Names;
    for (int I = 0; I < Dialog.FindListBox->count(); ++I)
        Names << Dialog.FindListBox->item(I)->text();
    return Names;
}

// Types into the dialog's edit box one key at a time, as the user does.
void Type(TFindForm& Dialog, const QString& Text) {
    Dialog.FindEdit->clear();
    QTest::keyClicks(Dialog.FindEdit, Text);
}

// A double click is a click and a second press, as the window system delivers it.
void DoubleClick(const QListWidget& List, int Row) {
    const QPoint At = List.visualItemRect(List.item(Row)).center();
    QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, At);
    QTest::mouseDClick(List.viewport(), Qt::LeftButton, {}, At);
}

class FindTest : public ArrangedMapTest {
protected:
    // Runs Find Table; while its dialog is shown, Act works on it (or leaves it open, which
    // then closes it with Cancel).
    void RunFind(const std::function<void(TFindForm&)>& Act) {
        Shown = false;
        QTimer::singleShot(0, &Form(), [this, Act] {
            auto* Dialog = qobject_cast<TFindForm*>(QApplication::activeModalWidget());
            if (!Dialog)
                return;
            Shown = true;
            Listed = Items(*Dialog);
            Act(*Dialog);
            StillOpen = Dialog->isVisible();
            if (StillOpen)
                Dialog->reject();
        });
        Form().FindTable2Click();
        QApplication::processEvents();
    }

    bool Shown = false;
    bool StillOpen = false;
    QStringList Listed;
};

} // namespace

TEST(FindSearchTest, UpperCasingTouchesTheLettersAToZOnly) {
    EXPECT_EQ(UpperAZ("orders"), "ORDERS");
    EXPECT_EQ(UpperAZ(QString::fromUtf8("ä_ç-1é z")), QString::fromUtf8("ä_ç-1é Z"));
}

// Four passes from the selected item: a name beginning with the text from there to the end,
// then before it; then a name holding it, in the same two runs.
TEST(FindSearchTest, PrefixesFromTheSelectionComeBeforeMatchesInsideNames) {
    const QStringList Names = {"ORDERS", "CUSTOMER", "ORDITEMS", "MYORDERS"};
    struct TCase {
        const char* Text;
        int Selected;
        int Found;
    };
    const TCase Cases[] = {
        {"O", 0, 0},    {"ORDI", 0, 2}, {"TEM", 0, 2}, {"ORD", 2, 2}, {"ORD", 3, 0},
        {"CUST", 2, 1}, {"ERS", 1, 3},  {"ERS", 0, 0}, {"MER", 2, 1}, {"ORDERS", 1, 0},
        {"XYZ", 1, -1}, {"O", -1, 0},   {"S", 4, 0},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(SearchNames(Names, Case.Text, Case.Selected), Case.Found)
            << Case.Text << " from " << Case.Selected;
    EXPECT_EQ(SearchNames({}, "A", 0), -1);
}

TEST_F(FindTest, TheDialogsLayoutAndItsFirstItemSelected) {
    TFindForm Dialog(Tables);
    EXPECT_EQ(Dialog.windowTitle(), "Find Table");
    EXPECT_EQ(Dialog.size(), QSize(251, 288));
    EXPECT_EQ(Dialog.FindEdit->geometry(), QRect(8, 16, 153, 22));
    EXPECT_EQ(Dialog.FindListBox->geometry(), QRect(8, 40, 153, 198));
    EXPECT_EQ(Dialog.OkBitBtn->geometry(), QRect(168, 12, 77, 29));
    EXPECT_EQ(Dialog.CancelarBitBtn->geometry(), QRect(168, 44, 77, 29));
    EXPECT_EQ(Dialog.ScrollBox1->geometry(), QRect(8, 244, 237, 37));
    EXPECT_EQ(Dialog.OkBitBtn->text(), "OK");
    EXPECT_TRUE(Dialog.OkBitBtn->isDefault());
    EXPECT_FALSE(Dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(Dialog.font().family(), "Arial");
    EXPECT_EQ(Dialog.font().pointSize(), 8);
    EXPECT_EQ(Items(Dialog), Tables);
    EXPECT_EQ(Dialog.ItemIndex(), 0);
    EXPECT_EQ(Dialog.FindEdit->text(), "ORDERS");
    EXPECT_TRUE(Dialog.HintPanel->text().isEmpty());
}

// ORDERS, CUSTOMER and ORDITEMS listed in that order, ORDERS selected.
TEST_F(FindTest, TypingSearchesFromTheSelectedItem) {
    TFindForm Dialog(Tables);
    Dialog.show();
    struct TCase {
        const char* Typed;
        bool Appended; // to what the edit holds, else typed into an emptied box
        int Selected;
    };
    const TCase Cases[] = {{"o", false, 0},     {"ordi", false, 2}, {"tem", false, 2},
                           {"", false, 0},      {"cust", false, 1}, {"zzz", true, 1},
                           {"orders", false, 0}};
    for (const TCase& Case : Cases) {
        const QString Expected = (Case.Appended ? Dialog.FindEdit->text() : QString()) + Case.Typed;
        if (!Case.Appended)
            Dialog.FindEdit->clear();
        QTest::keyClicks(Dialog.FindEdit, Case.Typed);
        EXPECT_EQ(Dialog.ItemIndex(), Case.Selected) << Case.Typed;
        EXPECT_EQ(Dialog.FindEdit->text(), Expected) << "the search leaves the text alone";
    }
    // Emptied, the box selects the first item.
    Dialog.FindEdit->clear();
    EXPECT_EQ(Dialog.ItemIndex(), 0);
}

// A click copies the item's name into the edit box without searching; the arrow keys do the
// same. A double click closes the dialog on that item.
TEST_F(FindTest, ClickingAnItemTakesItsName) {
    TFindForm Dialog(Tables);
    Dialog.show();
    Type(Dialog, "ord");
    const QListWidget& List = *Dialog.FindListBox;
    QTest::mouseClick(List.viewport(), Qt::LeftButton, {},
                      List.visualItemRect(List.item(1)).center());
    EXPECT_EQ(Dialog.ItemIndex(), 1);
    EXPECT_EQ(Dialog.FindEdit->text(), "CUSTOMER");
    QTest::keyClick(Dialog.FindListBox, Qt::Key_Down);
    EXPECT_EQ(Dialog.ItemIndex(), 2);
    EXPECT_EQ(Dialog.FindEdit->text(), "ORDITEMS");
    EXPECT_TRUE(Dialog.isVisible());
    DoubleClick(List, 0);
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Dialog.ItemIndex(), 0);
}

// OK closes the dialog only on a text that is one of the names, whatever the case of a to z.
// A name typed in full takes its own item even where the search stopped at a longer one.
TEST_F(FindTest, OkClosesOnlyOnAListedName) {
    struct TCase {
        QStringList Names;
        const char* Typed;
        bool Closes;
        int Selected;
    };
    const TCase Cases[] = {
        {Tables, "orders", true, 0},
        {Tables, "ORD", false, 0},
        {Tables, "customer", true, 1},
        {{"ORDERS2", "ORDERS"}, "orders", true, 1},
        {{"ORDERS", "ORDERS"}, "orders", true, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Typed);
        TFindForm Dialog(Case.Names);
        Dialog.show();
        Type(Dialog, Case.Typed);
        QTest::keyClick(Dialog.FindEdit, Qt::Key_Return);
        EXPECT_EQ(Dialog.isVisible(), !Case.Closes);
        EXPECT_EQ(Dialog.result(), Case.Closes ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(Dialog.ItemIndex(), Case.Selected);
    }
}

// The list holds the map's boxes in stacking order, so boxes brought to the front come last.
// A text that is only part of a name leaves the dialog open; Cancel then changes nothing.
TEST_F(FindTest, TheFoundBoxIsTheOnlySelectionAndScrolledIntoView) {
    TMapForm& F = Form();
    TTablePaint* Orders =
        Linked("ORDERS", {Constraint("R", engine::rintDEPENDENT, "CUSTOMER", {2})}, 16, 16);
    TTablePaint* Customer =
        Linked("CUSTOMER", {Constraint("R", engine::rintMASTER, "ORDERS", {1})}, 300, 16);
    TTablePaint* Far = AddBox(F, "ORDITEMS", 1400, 1300);
    F.Links().CreateAllLinks();
    ASSERT_EQ(Links().size(), 1u);
    QApplication::processEvents();
    ASSERT_LT(F.PaintScrollBox->ClientWidth(), 1400);
    Select({Orders, Customer});
    F.BringToFront1Click();
    F.MapState().SetSelectedLink(Links().front());
    F.SetMapChanged(false);

    RunFind([](TFindForm& Dialog) {
        Type(Dialog, "ord");
        QTest::keyClick(Dialog.FindEdit, Qt::Key_Return);
    });
    ASSERT_TRUE(Shown);
    EXPECT_EQ(Listed, (QStringList{"ORDITEMS", "ORDERS", "CUSTOMER"}));
    EXPECT_TRUE(StillOpen);
    EXPECT_EQ(F.MapState().Selection(), (QList<TTablePaint*>{Orders, Customer}));
    EXPECT_EQ(F.MapState().SelectedLink(), Links().front());

    RunFind([](TFindForm& Dialog) {
        Type(Dialog, "orditems");
        QTest::keyClick(Dialog.FindEdit, Qt::Key_Return);
    });
    EXPECT_FALSE(StillOpen);
    EXPECT_EQ(F.MapState().Selection(), QList<TTablePaint*>{Far});
    EXPECT_EQ(F.MapState().SelectedLink(), nullptr);
    const platform::TRect View = F.PaintScrollBox->ClientRect();
    EXPECT_TRUE(View.Contains({Far->GetLeft(), Far->GetTop()}));
    EXPECT_TRUE(View.Contains(
        {Far->GetLeft() + Far->GetWidth() - 1, Far->GetTop() + Far->GetHeight() - 1}));
    EXPECT_EQ(Far->MapX(), 1400) << "scrolling does not move the box on the map";
    EXPECT_TRUE(F.Properties2->isEnabled());
    EXPECT_FALSE(F.MapState().Changed());
}

// Two boxes of the same name are listed twice; the item chosen says which box is found.
TEST_F(FindTest, OfTwoBoxesWithOneNameTheChosenItemsBoxIsFound) {
    TMapForm& F = Form();
    AddBox(F, "ORDERS", 16, 16);
    TTablePaint* Second = AddBox(F, "ORDERS", 300, 16);
    for (int Row : {1, 0}) {
        RunFind([Row](TFindForm& Dialog) { DoubleClick(*Dialog.FindListBox, Row); });
        EXPECT_EQ(Listed, (QStringList{"ORDERS", "ORDERS"}));
        EXPECT_FALSE(StillOpen);
        ASSERT_EQ(F.MapState().SelectionCount(), 1);
        EXPECT_EQ(F.MapState().Selection().front() == Second, Row == 1);
    }
}
