#pragma once

namespace platform {
class TCanvas;
}

// The current printer's printable page and how many printer pixels make one
// screen pixel: the surface is laid out as 5 x 5 such pages.
struct TPageMetrics {
    int PageWidth = 0;
    int PageHeight = 0;
    double RatioX = 1.0;
    double RatioY = 1.0;

    static constexpr int PagesAcross = 5;

    // The surface at a zoom: PagesAcross pages each way, in screen pixels.
    int SurfaceWidth(double Zoom) const;
    int SurfaceHeight(double Zoom) const;
    // Boundary I (0 .. PagesAcross) between pages, in screen pixels.
    int PageX(int I, double Zoom) const;
    int PageY(int I, double Zoom) const;
};

// Compares the sample text at the base font on the printer with the same on
// Screen, then leaves the current map font on Screen.
TPageMetrics MeasurePageMetrics(platform::TCanvas& Screen);
