#pragma once

#include <QFrame>

class QTextBrowser;

namespace platform {

// A help topic in a small frameless window at the mouse. It takes the mouse and
// the keyboard while it is shown; Qt closes it on Escape, on a click outside it
// and when the focus goes to another window, as long as the pop-up itself is a
// plain widget that leaves those events to Qt.
class THelpPopup : public QFrame {
public:
    THelpPopup();

    QTextBrowser* Browser() const { return FBrowser; }
    // Shows the page (a resource path; empty: a note that there is no topic)
    // near Pos, kept on Pos's screen.
    void ShowPage(const QString& Page, const QPoint& Pos);

private:
    QTextBrowser* FBrowser;
};

} // namespace platform
