#pragma once

#include "platform/Help.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

class QAction;
class QWidget;

namespace platform {

// Text before the '|' of a hint (the tooltip), and after it (the status text);
// a hint without '|' is both.
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

// The application object: title, current hint, help routing and the display
// of exceptions that no command caught.
class TApplication : public QObject {
    Q_OBJECT
public:
    using THintEvent = std::function<void()>;
    // Runs before the help system; setting handled keeps the request from it.
    using THelpEvent = std::function<void(int command, int data, bool& handled)>;

    TApplication();
    ~TApplication() override;

    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& title);

    // The current hint, whole ("Tip| Status text"). Setting a different text fires OnHint.
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& hint);
    THintEvent OnHint;

    const QString& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString& fileName) { FHelpFile = fileName; }
    THelpEvent OnHelp;
    // Sends a request through OnHelp to the help system; true if it went anywhere.
    bool HelpCommand(int command, int data);
    bool HelpContext(int context) { return HelpCommand(HELP_CONTEXT, context); }
    bool HelpJump(const QString& topic); // a topic by name
    // The help system requests reach; null = the program's own viewer.
    void SetHelpSystem(THelpSystem* system) { FHelpSystem = system; }
    THelpSystem& HelpSystem();

    // Gives a menu item, tool button or control its hint: the tooltip is the
    // part before '|', and the whole text becomes the application's hint while
    // the mouse is over it (menu items: while highlighted).
    void SetHint(QAction* action, const QString& hint);
    void SetHint(QWidget* control, const QString& hint);
    // Gives a control (and what it contains) a help context for F1; the
    // context of the nearest ancestor that has one is used.
    void SetHelpContext(QWidget* control, int context);
    void SetHelpContext(QAction* action, int context);
    static int HelpContextOf(const QWidget* control);

    // Shows the message of an exception no command caught in the platform's
    // error box. Used by TMorkalineApplication::notify.
    void ShowException(const std::exception& error);
    void ShowException(std::exception_ptr error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RequestFromControl(QWidget* control);
    void WatchControls();

    QString FTitle;
    QString FHint;
    QString FHelpFile;
    THelpSystem* FHelpSystem = nullptr;
    std::unique_ptr<THelpViewer> FViewer;
    bool FFilterInstalled = false;
};

// The application's one application object (created on first use, after the
// QApplication).
TApplication& Application();

} // namespace platform
