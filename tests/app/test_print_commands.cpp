// The print and export commands of the main window: each menu item and tool button opens its
// dialog, and the commands take the map as the window holds it.

#include "MapFormFixture.h"
#include "printing/PrintCommands.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QToolButton>

namespace {

class PrintCommandsTest : public MapFormTest {
protected:
    // The title of the modal window a command showed, or "" when none.
    QString ShownBy(const std::function<void()>& Command) {
        QString Title;
        QTimer::singleShot(0, [&Title] {
            if (auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                Title = Dialog->windowTitle();
                Dialog->done(QDialog::Rejected);
            }
        });
        Command();
        QCoreApplication::processEvents();
        return Title;
    }
};

} // namespace

TEST_F(PrintCommandsTest, EveryTwinOpensItsDialog) {
    Form().New1Click();
    TTablePaint* Box = AddBox(Form(), "Customer", 16, 16);
    Form().MapState().Select(Box);
    Form().UpdateCommands();
    EXPECT_EQ(ShownBy([&] { Form().Export1->trigger(); }), "Export Map");
    EXPECT_EQ(ShownBy([&] { Form().PrintMap1->trigger(); }), "Print Map Options");
    EXPECT_EQ(ShownBy([&] { Form().PrintSpeedButton->click(); }), "Print Map Options");
    EXPECT_EQ(ShownBy([&] { Form().Printproperties1->trigger(); }), "Print Properties Options");
    EXPECT_EQ(ShownBy([&] { Form().PrintPropertiesSpeedButton->click(); }),
              "Print Properties Options");
    EXPECT_TRUE(Script.Messages().empty());
}

TEST_F(PrintCommandsTest, TheMapContentIsTheWindowsBoxesSelectionAndOptions) {
    Form().New1Click();
    TTablePaint* A = AddBox(Form(), "A", 16, 16);
    TTablePaint* B = AddBox(Form(), "B", 200, 16);
    Form().MapState().Select(B);
    Form().ViewFieldTypesClick();
    const TMapContent Content = Form().MapContent();
    EXPECT_EQ(Content.Boxes, (QList<TTablePaint*>{A, B}));
    EXPECT_EQ(Content.Selection, QList<TTablePaint*>{B});
    EXPECT_TRUE(Content.Options.FieldTypes);
    EXPECT_FALSE(Content.Options.CrossPoints);
}
