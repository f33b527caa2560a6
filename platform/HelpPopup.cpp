#include "platform/HelpPopup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {

// The browser is a child, not the pop-up itself: a scroll area keeps the mouse
// presses and the Escape it is given from Qt's pop-up handling, so a pop-up made
// of one never closed and held the mouse and keyboard for good.
THelpPopup::THelpPopup() : QFrame(nullptr, Qt::Popup), FBrowser(new QTextBrowser(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(1, 1, 1, 1);
    Layout->addWidget(FBrowser);
    FBrowser->setFrameStyle(QFrame::NoFrame);
    resize(340, 160);
}

void THelpPopup::ShowPage(const QString& Page, const QPoint& Pos) {
    if (Page.isEmpty())
        FBrowser->setHtml(QStringLiteral("<p>There is no help topic for this item.</p>"));
    else
        FBrowser->setSource(QUrl(QStringLiteral("qrc") + Page));
    QPoint At = Pos + QPoint(8, 8);
    if (const QScreen* Screen = QGuiApplication::screenAt(Pos)) {
        const QRect Area = Screen->availableGeometry();
        At.setX(std::max(Area.left(), std::min(At.x(), Area.right() - width())));
        At.setY(std::max(Area.top(), std::min(At.y(), Area.bottom() - height())));
    }
    move(At);
    show();
}

} // namespace platform
