#pragma once

#include "platform/Canvas.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace platform {

class TStatusBar;

enum TStatusPanelStyle { psText, psOwnerDraw };

// One panel of a status bar. Changing it repaints the bar.
class TStatusPanel {
public:
    explicit TStatusPanel(TStatusBar* owner) : FOwner(owner) {}

    int Index() const;
    int Width() const { return FWidth; }
    void SetWidth(int width);
    const QString& Text() const { return FText; }
    void SetText(const QString& text);
    TStatusPanelStyle Style() const { return FStyle; }
    void SetStyle(TStatusPanelStyle style);

private:
    TStatusBar* FOwner;
    int FWidth = 50;
    QString FText;
    TStatusPanelStyle FStyle = psText;
};

// The panels of a status bar, in order from the left.
class TStatusPanels {
public:
    explicit TStatusPanels(TStatusBar* owner) : FOwner(owner) {}

    TStatusPanel& Add();
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TStatusPanel& Items(int index) { return *FItems.at(static_cast<size_t>(index)); }
    const TStatusPanel& Items(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    TStatusPanel& operator[](int index) { return Items(index); }
    int IndexOf(const TStatusPanel* panel) const;

private:
    TStatusBar* FOwner;
    std::vector<std::unique_ptr<TStatusPanel>> FItems;
};

// A status bar at the bottom of a window: panels side by side (the last one
// reaching the right edge), each with a sunken frame, or one simple panel
// across the whole bar. Owner-drawn panels are painted by OnDrawPanel with
// Canvas() set up for the bar; the rect is the panel's inside.
class TStatusBar : public QWidget {
public:
    using TDrawPanelEvent =
        std::function<void(TStatusBar* statusBar, TStatusPanel& panel, const TRect& rect)>;

    explicit TStatusBar(QWidget* parent = nullptr);
    ~TStatusBar() override;

    TStatusPanels& Panels() { return FPanels; }
    const TStatusPanels& Panels() const { return FPanels; }

    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool simple);
    const QString& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const QString& text);

    TDrawPanelEvent OnDrawPanel;

    // The canvas of the bar: valid for measuring at any time, and for drawing
    // on the bar during OnDrawPanel (clipped to the panel).
    TCanvas& Canvas();

    // The inside of a panel (within its frame) in the bar's coordinates.
    TRect PanelRect(int index) const;

    // Repaint at once / paint what is pending at once.
    void Repaint();
    void Update();

    QSize sizeHint() const override;

    // Called by the panels when they change.
    void PanelsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TStatusPanels FPanels{this};
    bool FSimplePanel = false;
    QString FSimpleText;
    // Active only while the bar paints, so the canvas draws only then.
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<TCanvas> FCanvas;
};

} // namespace platform
