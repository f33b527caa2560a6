/*
 * Shows either a row of framed panels or one simple panel, and repaints when their content
 * changes. The setters store the new value and call update(), which only schedules a paint, so
 * several changes in a row can end in one. PanelRect supplies the geometry for painting and for
 * callers alike: the inside of a panel, one pixel within its frame. The canvas draws through the
 * bar's own QPainter, which paintEvent begins and ends.
 */
#include "platform/StatusBar.h"

#include "platform/CanvasPainter.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace platform {

namespace {

constexpr int BarHeight = 19;
constexpr int FrameTop = 2;
constexpr int TextIndent = 2;

// QRect corners are inclusive and the lines share them, so the light lines, drawn last, own the
// bottom left and top right corners.
void DrawSunkenFrame(QPainter& painter, const QRect& frame, const QPalette& palette) {
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
}

} // namespace

// Searched anew on each call, so no stored number can go stale; -1 when the list does not hold the
// panel.
int TStatusPanel::Index() const {
    return FOwner->Panels().IndexOf(this);
}

void TStatusPanel::SetWidth(int width) {
    if (width == FWidth)
        return;
    FWidth = width;
    FOwner->PanelsChanged();
}

void TStatusPanel::SetText(const QString& text) {
    if (text == FText)
        return;
    FText = text;
    FOwner->PanelsChanged();
}

void TStatusPanel::SetStyle(TStatusPanelStyle style) {
    if (style == FStyle)
        return;
    FStyle = style;
    FOwner->PanelsChanged();
}

TStatusPanel& TStatusPanels::Add() {
    // Panels live on the heap, so a reference returned here survives later growth of the vector.
    // It ends with Clear.
    FItems.push_back(std::make_unique<TStatusPanel>(FOwner));
    FOwner->PanelsChanged();
    return *FItems.back();
}

void TStatusPanels::Clear() {
    FItems.clear();
    FOwner->PanelsChanged();
}

int TStatusPanels::IndexOf(const TStatusPanel* panel) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == panel)
            return static_cast<int>(i);
    return -1;
}

// The canvas keeps to the painter made just before it, so FPainter must stay declared ahead of
// FCanvas.
TStatusBar::TStatusBar(QWidget* parent)
    : QWidget(parent), FPainter(std::make_unique<QPainter>()),
      FCanvas(std::make_unique<TPainterCanvas>(*FPainter)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Qt fills the background before paintEvent, which therefore draws frames and text only.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

// Defined here because the header only forward-declares QPainter, and unique_ptr needs the full
// type to delete it.
TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool simple) {
    if (simple == FSimplePanel)
        return;
    FSimplePanel = simple;
    update();
}

void TStatusBar::SetSimpleText(const QString& text) {
    if (text == FSimpleText)
        return;
    FSimpleText = text;
    // While panels are showing, the text is just kept; SetSimplePanel repaints when it comes into
    // view.
    if (FSimplePanel)
        update();
}

TCanvas& TStatusBar::Canvas() {
    return *FCanvas;
}

// With panels of 50, 50 and 50 in a bar 200 wide and 19 high, index 1 gives left 51, top 3, right
// 99, bottom 18, and index 2 stretches to right 199. The simple panel ignores the index; otherwise
// one out of range gives a default rect.
TRect TStatusBar::PanelRect(int index) const {
    const int bottom = height() - 1;
    if (FSimplePanel)
        return {1, FrameTop + 1, width() - 1, bottom};
    if (index < 0 || index >= FPanels.Count())
        return {};
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += FPanels.Items(i).Width();
    // The last panel reaches the right edge of the bar.
    const int right = index == FPanels.Count() - 1 ? std::max(width(), left)
                                                   : left + FPanels.Items(index).Width();
    // A panel of width 0 would put right before left; the maximum makes it empty instead.
    return {left + 1, FrameTop + 1, std::max(left + 1, right - 1), bottom};
}

void TStatusBar::Repaint() {
    repaint();
}

void TStatusBar::Update() {
    repaint();
}

QSize TStatusBar::sizeHint() const {
    auto& canvas = static_cast<TPainterCanvas&>(*FCanvas);
    const int textHeight = QFontMetrics(canvas.CurrentQFont()).height();
    // A text height of 13 gives 19, the minimum; 16 gives 22.
    return {200, std::max(BarHeight, textHeight + 2 * FrameTop + 2)};
}

void TStatusBar::PanelsChanged() {
    update();
}

void TStatusBar::paintEvent(QPaintEvent* event) {
    QPainter& painter = *FPainter;
    painter.begin(this);
    // The painter must not stay active if a handler throws.
    struct TPaintScope {
        QPainter& Painter;
        ~TPaintScope() { Painter.end(); }
    } scope{painter};
    const QRegion region = event->region();
    auto& canvas = static_cast<TPainterCanvas&>(*FCanvas);
    const QFont font = canvas.CurrentQFont();
    const int count = FSimplePanel ? 1 : FPanels.Count();
    for (int i = 0; i < count; ++i) {
        const TRect inside = PanelRect(i);
        const QRect frame = inside.ToQRect().adjusted(-1, -1, 1, 1);
        // Drops the clip of the previous panel, which would otherwise shut this one out. The frame
        // lies outside the inside, so it is drawn before the clip narrows.
        painter.setClipRegion(region);
        DrawSunkenFrame(painter, frame, palette());
        painter.setClipRect(inside.ToQRect(), Qt::IntersectClip);
        const TStatusPanel* panel = FSimplePanel ? nullptr : &FPanels.Items(i);
        if (panel && panel->Style() == psOwnerDraw) {
            if (OnDrawPanel)
                OnDrawPanel(this, FPanels.Items(i), inside);
            continue;
        }
        // Set again for each text panel, since a draw handler may have left the painter with
        // another font or pen.
        painter.setFont(font);
        painter.setPen(ColorToQColor(canvas.Font.Color));
        painter.drawText(inside.ToQRect().adjusted(TextIndent, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         panel ? panel->Text() : FSimpleText);
    }
}

} // namespace platform
