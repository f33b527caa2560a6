#pragma once

#include "platform/HelpPopup.h"
#include "platform/UiScript.h"

#include <QPointer>
#include <QString>
#include <QTextBrowser>

namespace platform {

// Help commands as the program's windows send them.
constexpr int HELP_CONTEXT = 1;
constexpr int HELP_QUIT = 2;
constexpr int HELP_CONTENTS = 3;
constexpr int HELP_INDEX = 3;
constexpr int HELP_HELPONHELP = 4;
constexpr int HELP_CONTEXTPOPUP = 8;
constexpr int HELP_FINDER = 11;
constexpr int HELP_KEY = 0x0101;

// The help system behind TApplication's help handler.
class THelpSystem {
public:
    virtual ~THelpSystem() = default;
    virtual void Request(const THelpRequest& request) = 0;
};

// The program's own help viewer: one HTML page per context, built into the
// program (":/help/<context>.html", topics by name ":/help/<name>.html",
// contents ":/help/contents.html"). HELP_CONTEXT shows the page in the help
// window, HELP_CONTEXTPOPUP in a small pop-up at the mouse, HELP_FINDER the
// contents; HELP_QUIT closes both. With a TUiScript active the request is
// only recorded there.
class THelpViewer : public THelpSystem {
public:
    THelpViewer();
    ~THelpViewer() override;
    void Request(const THelpRequest& request) override;

    // The resource page of a request, empty when the help has no such page.
    static QString PageFor(const THelpRequest& request);

    QTextBrowser* Window() const { return FWindow; } // null until first shown
    THelpPopup* Popup() const { return FPopup; }

private:
    void ShowWindow(const QString& page);
    void ShowPopup(const QString& page);

    // Top-level windows live until closed or the viewer goes; never deleted
    // directly, as the viewer may outlive the event loop.
    QPointer<QTextBrowser> FWindow;
    QPointer<THelpPopup> FPopup;
};

} // namespace platform
