/*
 * Shows a document's pages as a vertical strip of sheets and draws a page only when a paint event
 * reaches it. The scale changes in SetZoom, which empties the cache of drawn pages, sets the
 * scroll ranges again and returns to the page that was on top. Painting asks Drawn for each sheet
 * in view, and Drawn reuses a kept image or runs the page callback into a new one. Scroll bar
 * moves come back through scrollContentsBy, which announces a change of the top page.
 */
#include "platform/PreviewPages.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace platform {

TPreviewPages::TPreviewPages(int PageCount, TPaintPage PaintPage, const QRect& Paper,
                             const QRect& Printable, int Dpi, QWidget* Parent)
    : QAbstractScrollArea(Parent), FPageCount(std::max(0, PageCount)),
      FPaintPage(std::move(PaintPage)), FPaper(Paper), FPrintable(Printable),
      FDpi(Dpi > 0 ? Dpi : 96) {
    // An empty paper becomes 8.5 by 11 inches, 816 by 1056 pixels at 96 dpi; SetZoom divides by
    // this size.
    if (FPaper.isEmpty())
        FPaper = QRect(0, 0, FDpi * 17 / 2, FDpi * 11);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    // The cache is still empty, so this call goes all the way through and sets the scroll ranges.
    SetZoom(static_cast<double>(logicalDpiX()) / FDpi, true);
}

QSize TPreviewPages::SheetSize() const {
    return {std::max(1, static_cast<int>(std::lround(FPaper.width() * FZoom))),
            std::max(1, static_cast<int>(std::lround(FPaper.height() * FZoom)))};
}

int TPreviewPages::PageTop(int Index) const {
    // With sheets 500 high, page 0 starts at 12 and page 1 at 524.
    return Gap + Index * (SheetSize().height() + Gap);
}

int TPreviewPages::CurrentPage() const {
    if (FPageCount == 0)
        return 0;
    // A page scrolled to has the gap above it at the top of the window.
    const int Step = SheetSize().height() + Gap;
    // With sheets 500 high the step is 512: scroll value 511 is still page 0, 512 is page 1.
    return std::clamp(verticalScrollBar()->value() / Step, 0, FPageCount - 1);
}

void TPreviewPages::ShowPage(int Index) {
    if (FPageCount == 0)
        return;
    verticalScrollBar()->setValue(PageTop(std::clamp(Index, 0, FPageCount - 1)) - Gap);
}

void TPreviewPages::ZoomIn() {
    SetZoom(FZoom * 1.25, false);
}

void TPreviewPages::ZoomOut() {
    SetZoom(FZoom / 1.25, false);
}

void TPreviewPages::FitPage() {
    SetZoom(FZoom, true);
}

void TPreviewPages::SetZoom(double Zoom, bool Fit) {
    // Read before the zoom changes, because the page is worked out from the old sheet height.
    const int Current = CurrentPage();
    FFit = Fit;
    if (Fit) {
        const QSize Room = viewport()->size() - QSize(2 * Gap, 2 * Gap);
        // The smaller ratio lets the whole sheet fit: 600 by 800 of room for 2400 by 3000 paper
        // gives 0.25, not 0.267.
        Zoom = std::min(static_cast<double>(Room.width()) / FPaper.width(),
                        static_cast<double>(Room.height()) / FPaper.height());
    }
    // From a stamp of a page to four times its printed size.
    const double Actual = static_cast<double>(logicalDpiX()) / FDpi;
    // On a 96 dpi screen with a 300 dpi printer, Actual is 0.32 and the limits are 0.016 and 1.28.
    // A window smaller than its gaps also ends at the lower limit.
    Zoom = std::clamp(Zoom, Actual / 20, Actual * 4);
    if (Zoom == FZoom && !FKept.empty())
        return;
    FZoom = Zoom;
    FKept.clear();
    // The ranges come before ShowPage, since a scroll bar cuts a value to its range.
    UpdateScrollBars();
    ShowPage(Current);
    viewport()->update();
}

void TPreviewPages::UpdateScrollBars() {
    const QSize Sheet = SheetSize();
    // Counted in 64 bits, as thousands of tall sheets can pass the range of int.
    const long long Step = Sheet.height() + Gap;
    const long long Height = FPageCount * Step + Gap;
    const QSize Room = viewport()->size();
    // Far enough for the last page to come to the top, as every other page does.
    const long long Last = std::max<long long>(FPageCount - 1, 0) * Step;
    // Three sheets 500 high in a window of 600 need 948 to show the end, but 1024 to bring the
    // last page to the top; the larger wins.
    verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<long long>(
                                         std::max(Height - Room.height(), Last), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(Room.height());
    horizontalScrollBar()->setRange(0, std::max(0, Sheet.width() + 2 * Gap - Room.width()));
    horizontalScrollBar()->setPageStep(Room.width());
}

const QImage& TPreviewPages::Drawn(int Index) {
    const auto Kept = std::find_if(FKept.begin(), FKept.end(),
                                   [Index](const auto& Page) { return Page.first == Index; });
    if (Kept != FKept.end()) {
        // Moves the list node to the front without copying the image, so the page shown longest
        // ago is at the back and is dropped first.
        FKept.splice(FKept.begin(), FKept, Kept);
        return FKept.front().second;
    }
    const qreal Ratio = devicePixelRatioF();
    const QSize Sheet = SheetSize();
    // Sized in device pixels, so pages stay sharp on a dense screen; the ratio set next lets the
    // painter work in logical pixels.
    QImage Image(Sheet * Ratio, QImage::Format_RGB32);
    Image.setDevicePixelRatio(Ratio);
    Image.fill(Qt::white);
    {
        // The block ends the painter before the image is moved into the list.
        QPainter Painter(&Image);
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setRenderHint(QPainter::TextAntialiasing);
        Painter.scale(FZoom, FZoom);
        // After the scale, so the offset counts in printer pixels: 40 of them at zoom 0.25 move
        // the page by 10.
        Painter.translate(FPrintable.topLeft() - FPaper.topLeft());
        Painter.setClipRect(QRect(QPoint(0, 0), FPrintable.size()));
        if (FPaintPage)
            FPaintPage(Painter, FPrintable.size(), Index);
    }
    ++FPainted;
    FKept.emplace_front(Index, std::move(Image));
    if (FKept.size() > KeptPages)
        FKept.pop_back();
    return FKept.front().second;
}

void TPreviewPages::paintEvent(QPaintEvent* Event) {
    QPainter Painter(viewport());
    const QSize Sheet = SheetSize();
    const int Left =
        std::max(Gap, (viewport()->width() - Sheet.width()) / 2) - horizontalScrollBar()->value();
    const int Top = verticalScrollBar()->value();
    const QRect Shown = Event->rect().translated(0, Top);
    const int Step = Sheet.height() + Gap;
    // With a step of 512, a region starting at 515 lies in the gap below page 0 but still gives
    // index 0; the test in the loop then skips that page.
    const int First = std::max(0, (Shown.top() - Gap) / Step);
    for (int I = First; I < FPageCount && PageTop(I) < Shown.bottom() + 1; ++I) {
        const QRect Where(Left, PageTop(I) - Top, Sheet.width(), Sheet.height());
        if (Where.bottom() + 1 <= Event->rect().top())
            continue;
        Painter.fillRect(Where.translated(3, 3), palette().shadow());
        Painter.drawImage(Where.topLeft(), Drawn(I));
        Painter.setPen(palette().color(QPalette::Shadow));
        // A one-pixel pen draws the right and bottom edges just outside the rectangle, hence one
        // less each way.
        Painter.drawRect(Where.adjusted(0, 0, -1, -1));
    }
}

void TPreviewPages::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    if (FFit)
        SetZoom(FZoom, true);
    else
        UpdateScrollBars();
}

void TPreviewPages::keyPressEvent(QKeyEvent* Event) {
    const int Current = CurrentPage();
    switch (Event->key()) {
    case Qt::Key_PageDown:
        ShowPage(Current + 1);
        break;
    case Qt::Key_PageUp:
        // To the top of the page in view, or of the one before when already there.
        ShowPage(verticalScrollBar()->value() > PageTop(Current) - Gap ? Current : Current - 1);
        break;
    case Qt::Key_Home:
        ShowPage(0);
        break;
    case Qt::Key_End:
        ShowPage(FPageCount - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(Event);
        break;
    }
}

void TPreviewPages::scrollContentsBy(int, int) {
    const int Before = FShownPage;
    // FShownPage starts at -1, so the first scroll reports a page even when it is page 0.
    FShownPage = CurrentPage();
    viewport()->update();
    if (FShownPage != Before)
        emit CurrentPageChanged(FShownPage);
}

} // namespace platform
