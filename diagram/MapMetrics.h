#pragma once

#include <QString>
#include <cmath>

namespace platform {
class TCanvas;
}

// Metrics shared by every box, link and the map surface; one set per program.

// Halves go to the even neighbour, as in every map computation.
inline int Round(double Value) {
    return static_cast<int>(std::nearbyint(Value));
}

extern double ZoomFactor;
extern QString MapFontName;
extern int BaseFontSize;
extern int MapFontSize;
extern int GridStepX;
extern int GridStepY;
extern int BaseUnit;
extern int WidthUnit;
extern int LineUnit;
extern int TextMargin;

// Smallest multiple of Step not below Value (for positive values); div truncates towards zero.
int RoundUpToMultiple(int Value, int Step);

// The box metric unit at a zoom: the zoomed font size rounded up to half a zoomed grid step.
int UnitForZoom(double Zoom);

// The map font at the current size, and at the size of zoom 1.
void ApplyMapFont(platform::TCanvas& Canvas);
void ApplyBaseFont(platform::TCanvas& Canvas);

// Chooses MapFontSize for NewZoom so that the map text grows no more than the zoom in
// either direction, stores NewZoom in ZoomFactor and returns it. OldZoom is not used.
double FitMapFont(platform::TCanvas& Canvas, double OldZoom, double NewZoom);

// The metrics of zoom 1 : 1 for as long as it lives, whatever zoom the map window shows,
// and the window's metrics again afterwards: pictures of the map are drawn at full size.
class TFullSizeMetrics {
public:
    TFullSizeMetrics();
    ~TFullSizeMetrics();
    TFullSizeMetrics(const TFullSizeMetrics&) = delete;
    TFullSizeMetrics& operator=(const TFullSizeMetrics&) = delete;

private:
    double FZoomFactor;
    int FMapFontSize;
    int FWidthUnit;
    int FLineUnit;
    int FTextMargin;
};
