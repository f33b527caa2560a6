#include "platform/Help.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A window that counts what reaches it, to show it is not blocked.
class TCountingWindow : public QWidget {
public:
    int Keys = 0;
    int Presses = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++Keys; }
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

bool OnX() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Keys and clicks as the X server sends them, through its grabs and focus.
bool XInput(const QStringList& Args) {
    return QProcess::execute(QStringLiteral("xdotool"), Args) == 0;
}

class HelpPopup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TUiScript::Active(), nullptr);
        Main.setWindowTitle(QStringLiteral("main"));
        Main.setGeometry(40, 40, 500, 400);
        Main.show();
        Main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
        QCursor::setPos(Main.mapToGlobal(QPoint(30, 30)));
        Viewer.Request({{}, HELP_CONTEXTPOPUP, 100, {}});
        Popup = Viewer.Popup();
        ASSERT_NE(Popup, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Popup));
        ASSERT_EQ(QApplication::activePopupWidget(), Popup.data());
    }
    void TearDown() override {
        if (Popup)
            Popup->close();
    }

    bool PopupClosed() const { return !Popup || !Popup->isVisible(); }
    // Outside the pop-up, inside the main window.
    QPoint OutsidePoint() const {
        const QRect Shown = Popup->geometry();
        const QPoint Global = Main.mapToGlobal(QPoint(Main.width() - 10, Main.height() - 10));
        EXPECT_FALSE(Shown.contains(Global));
        return Global;
    }

    // The main window takes keys and clicks again.
    void ExpectMainWindowWorks() {
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        const int Keys = Main.Keys;
        const int Presses = Main.Presses;
        QTest::keyClick(Main.windowHandle(), Qt::Key_A);
        QTest::mouseClick(Main.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        EXPECT_EQ(Main.Keys, Keys + 1);
        EXPECT_EQ(Main.Presses, Presses + 1);
    }

    THelpViewer Viewer;
    TCountingWindow Main;
    QPointer<THelpPopup> Popup;
};

TEST_F(HelpPopup, ShowsTheTopicAtTheMouse) {
    EXPECT_EQ(Popup->Browser()->source().toString(), "qrc:/help/100.html");
    EXPECT_TRUE(Popup->geometry().contains(QCursor::pos() + QPoint(10, 10)));
}

// Through the platform's own event queue, as the window system hands events to Qt.
TEST_F(HelpPopup, EscapeClosesItAndTheWindowBehindWorks) {
    QTest::keyClick(Popup->windowHandle(), Qt::Key_Down);
    EXPECT_FALSE(PopupClosed()) << "other keys are the pop-up's own";
    QTest::keyClick(Popup->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PopupClosed(); }));
    ExpectMainWindowWorks();
}

TEST_F(HelpPopup, AClickOutsideClosesItAndAClickInsideDoesNot) {
    QTest::mouseClick(Popup->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(PopupClosed());
    const QPoint Outside = Main.mapFromGlobal(OutsidePoint());
    const int Presses = Main.Presses;
    QTest::mouseClick(Main.windowHandle(), Qt::LeftButton, {}, Outside);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PopupClosed(); }));
    EXPECT_EQ(Main.Presses, Presses) << "the click that closes the pop-up is its own";
    ExpectMainWindowWorks();
}

TEST_F(HelpPopup, FocusGoingToAnotherWindowClosesIt) {
    QWidget Other;
    Other.setGeometry(600, 40, 200, 200);
    Other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Other));
    Other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return PopupClosed(); }));
    Main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    ExpectMainWindowWorks();
}

// Real X input: the pop-up grabs the pointer and keyboard on X, which is where
// it used to lock the program.
TEST_F(HelpPopup, RealXKeysAndClicksCloseIt) {
    if (!OnX() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs the xcb platform and xdotool";
    ASSERT_TRUE(XInput({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return PopupClosed(); }));

    Viewer.Request({{}, HELP_CONTEXTPOPUP, 100, {}});
    Popup = Viewer.Popup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Popup));
    const QPoint Outside = OutsidePoint();
    ASSERT_TRUE(
        XInput({QStringLiteral("mousemove"), QString::number(Outside.x()),
                QString::number(Outside.y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return PopupClosed(); }));

    // The focus going to another client (here the root window) lets go too.
    Viewer.Request({{}, HELP_CONTEXTPOPUP, 100, {}});
    Popup = Viewer.Popup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Popup));
    QProcess Search;
    Search.start(QStringLiteral("xdotool"), {QStringLiteral("search"),
                                             QStringLiteral("--maxdepth"),
                                             QStringLiteral("0"),
                                             QStringLiteral("--name"),
                                             {}});
    ASSERT_TRUE(Search.waitForFinished());
    const QString Root = QString::fromLatin1(Search.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(Root.isEmpty());
    ASSERT_TRUE(XInput({QStringLiteral("windowfocus"), Root}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return PopupClosed(); }));
    // The program sees the focus gone before it takes it back.
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }));

    // Given back the way it was taken: Qt's own request would carry a time older
    // than that focus change, which X ignores.
    ASSERT_TRUE(XInput({QStringLiteral("windowfocus"), QString::number(Main.winId())}));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    const int Keys = Main.Keys;
    const int Presses = Main.Presses;
    ASSERT_TRUE(XInput({QStringLiteral("key"), QStringLiteral("a")}));
    ASSERT_TRUE(XInput({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main.Keys > Keys && Main.Presses > Presses; }));
}

} // namespace
