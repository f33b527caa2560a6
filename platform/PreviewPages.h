#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>
#include <list>
#include <utility>

class QPainter;

namespace platform {

// The pages of a document one under another, as the current printer prints them, painted
// only when they come into view: a document of thousands of pages shows its first page at
// once. A few pages are kept drawn; the others are painted again when they are scrolled to.
// The zoom starts at a whole page in the window and follows its size until it is changed.
class TPreviewPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Paints page Index on a painter whose origin is the printable area's top-left, PageSize
    // device pixels of the printer large.
    using TPaintPage = std::function<void(QPainter&, const QSize& PageSize, int Index)>;

    // Paper and Printable: the sheet and its printable area in the printer's device
    // pixels, Dpi of them to the inch.
    TPreviewPages(int PageCount, TPaintPage PaintPage, const QRect& Paper, const QRect& Printable,
                  int Dpi, QWidget* Parent = nullptr);

    int PageCount() const { return FPageCount; }
    // The page at the top of the window, from 0.
    int CurrentPage() const;
    void ShowPage(int Index);
    // Screen pixels to one of the printer's (after the screen's dots per inch).
    double Zoom() const { return FZoom; }
    bool FitsPage() const { return FFit; }
    void ZoomIn();
    void ZoomOut();
    void FitPage();
    // Pages painted since the window was made, for tests and benchmarks.
    int PaintedPages() const { return FPainted; }

signals:
    void CurrentPageChanged(int Index);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;

private:
    static constexpr int Gap = 12;
    static constexpr int KeptPages = 6;

    QSize SheetSize() const; // a sheet on the screen, in logical pixels
    int PageTop(int Index) const;
    void SetZoom(double Zoom, bool Fit);
    void UpdateScrollBars();
    const QImage& Drawn(int Index);

    int FPageCount;
    TPaintPage FPaintPage;
    QRect FPaper;
    QRect FPrintable;
    int FDpi;
    double FZoom = 1.0;
    bool FFit = true;
    int FPainted = 0;
    int FShownPage = -1;
    std::list<std::pair<int, QImage>> FKept; // most recently shown first
};

} // namespace platform
