/*
 * Builds a modal dialog of fixed size from absolute positions and paints its icon and map picture
 * with QPainter. Both pictures share DrawTable. The widgets belong to the dialog or to the frame
 * inside it, so Qt deletes them along with it, and positions within the frame count from the
 * frame's corner. The box is centred again whenever it is shown.
 */
#include "printing/About.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

TAboutBox* AboutBox = nullptr;

namespace {

const QColor Ink(0x1b, 0x36, 0x5e);
const QColor TitleBlue(0x3d, 0x6f, 0xb6);
const QColor FieldGrey(0x7d, 0x93, 0xb4);

// A table box as the map draws one: a title band over field rows.
void DrawTable(QPainter& P, const QRect& Box, int Rows) {
    P.setPen(QPen(Ink, 1));
    P.setBrush(Qt::white);
    P.drawRect(Box);
    // The title counts as one more row: a box 64 high with 3 rows gets bands of 16.
    const int RowHeight = Box.height() / (Rows + 1);
    // drawRect puts the right outline at left + width, so a fill of width - 1 stays inside it.
    P.fillRect(QRect(Box.left() + 1, Box.top() + 1, Box.width() - 1, RowHeight - 1), TitleBlue);
    P.setPen(FieldGrey);
    for (int R = 1; R <= Rows; ++R) {
        const int Y = Box.top() + R * RowHeight + RowHeight / 2;
        // Lengths vary to look like names: in a box 80 wide, rows 1, 2 and 3 get 55, 42 and 68.
        const int Length = Box.width() - 12 - (R % 3) * Box.width() / 6;
        P.drawLine(Box.left() + 6, Y, Box.left() + 6 + Length, Y);
    }
}

// The program's icon: two tables and the link between them.
class TProgramIcon : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        // Everything scales with the shorter side, multiplying before dividing to keep precision.
        // At 48, the tables are 19 by 21, at (1, 2) and (26, 23).
        const int S = std::min(width(), height());
        DrawTable(P, QRect(1, 2, S * 4 / 10, S * 45 / 100), 2);
        DrawTable(P, QRect(S * 55 / 100, S * 48 / 100, S * 4 / 10, S * 45 / 100), 2);
        P.setPen(QPen(Qt::black, 1));
        // At 48 the link leaves the first table at (20, 9), runs to x 36 and drops to the top of
        // the second table at y 23.
        P.drawLine(1 + S * 4 / 10, S / 5, S * 3 / 4, S / 5);
        P.drawLine(S * 3 / 4, S / 5, S * 3 / 4, S * 48 / 100);
    }
};

// A small map: related tables joined by links with a node.
class TMapPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        // Background, dotted line and grid come first, so the white tables cover them.
        P.fillRect(rect(), Qt::white);
        P.setPen(QPen(Qt::blue, 1, Qt::DotLine));
        P.drawLine(width() / 2, 0, width() / 2, height());
        P.setPen(Qt::blue);
        for (int X = 15; X < width(); X += 16)
            for (int Y = 15; Y < height(); Y += 16)
                P.drawPoint(X, Y);
        // These positions are fixed for the 322 by 196 area the constructor gives the picture;
        // unlike the icon, it does not scale.
        const QRect Customers(12, 14, 80, 64);
        const QRect Orders(130, 52, 80, 80);
        const QRect Items(236, 18, 72, 56);
        DrawTable(P, Customers, 3);
        DrawTable(P, Orders, 4);
        DrawTable(P, Items, 3);
        P.setPen(QPen(Qt::black, 1));
        P.drawLine(Orders.left(), 72, 110, 72);
        P.drawLine(110, 72, 110, 40);
        P.drawLine(110, 40, Customers.right(), 40);
        P.drawLine(Orders.right(), 100, 272, 100);
        P.drawLine(272, 100, 272, Items.bottom());
        // DrawTable leaves a white brush behind, so the node and the arrow head each set their
        // own.
        P.setBrush(QColor(0, 255, 0));
        P.drawEllipse(QPoint(110, 72), 2, 2);
        P.setBrush(Qt::black);
        // QRect::right() is left + width - 1, here 91, so the tip at 92 touches the drawn outline.
        // The third point notches the back of the head.
        const QPoint Head[] = {{Customers.right() + 1, 40},
                               {Customers.right() + 7, 37},
                               {Customers.right() + 4, 40},
                               {Customers.right() + 7, 43}};
        P.drawPolygon(Head, 4);
    }
};

} // namespace

TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(QStringLiteral("About"));
    // This replaces the whole set of flags, so the title bar gets just the buttons named here.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(DesignClientWidth, DesignClientHeight);

    auto* Frame = new QFrame(this);
    Frame->setFrameShape(QFrame::Panel);
    Frame->setFrameShadow(QFrame::Sunken);
    Frame->setGeometry(8, 8, 354, 290);
    Panel1 = Frame;

    ProgramIcon = new TProgramIcon(Panel1);
    ProgramIcon->setGeometry(12, 12, 48, 48);

    ProductName = new QLabel(QStringLiteral("Morkaline"), Panel1);
    QFont TitleFont(QStringLiteral("Arial"));
    TitleFont.setPointSize(16);
    TitleFont.setBold(true);
    ProductName->setFont(TitleFont);
    ProductName->setGeometry(76, 12, 260, 28);

    Version = new QLabel(QStringLiteral("Version 1.1"), Panel1);
    QFont TextFont(QStringLiteral("Arial"));
    TextFont.setPointSize(8);
    Version->setFont(TextFont);
    Version->setGeometry(76, 44, 260, 16);

    MapPicture = new TMapPicture(Panel1);
    MapPicture->setGeometry(16, 80, 322, 196);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(147, 308, 75, 25);
    OKButton->setDefault(true);
    // accept() closes the box by hiding it, so the same object can be shown again.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent* Event) {
    // The available area leaves out task bars. Without a screen the box stays where it is.
    if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
        QRect Frame = frameGeometry();
        Frame.moveCenter(Screen->availableGeometry().center());
        move(Frame.topLeft());
    }
    QDialog::showEvent(Event);
}
