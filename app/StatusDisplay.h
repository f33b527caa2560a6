#pragma once

namespace platform {
class TCanvas;
class TStatusBar;
class TStatusPanel;
struct TRect;
} // namespace platform

// The status bar's panels: X, Y and the hint, behind a progress panel while tables load.
class TStatusDisplay {
public:
    explicit TStatusDisplay(platform::TStatusBar& Bar);

    // Percent of 0 removes the progress panel; the value already shown changes nothing.
    void SetProgress(int Percent);
    int Progress() const { return FProgress; }
    // The owner-draw handler: only the progress panel is drawn.
    void DrawPanel(platform::TStatusBar* StatusBar, platform::TStatusPanel& Panel,
                   const platform::TRect& Rect) const;
    // " Loading..." and one block per 100 / FProgressBlocks percent, in Rect.
    void DrawProgressPanel(platform::TCanvas& Canvas, const platform::TRect& Rect) const;
    // Empties the X and Y panels, which stand after the progress panel while there is one.
    void ClearPosition();
    // The long part of the application's hint goes to the last panel.
    void ShowApplicationHint();
    // (X, Y) divided by the zoom: the map position, for a point of the surface. In the two
    // panels before the hint's.
    void ShowCoordinates(int X, int Y);

private:
    void BuildPanels(bool WithProgress);

    platform::TStatusBar& FBar;
    int FProgress = 0;
    int FProgressBlocks = 20;
    int FProgressBlockWidth = 10;
};
