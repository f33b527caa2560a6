#pragma once

#include "platform/Canvas.h"

namespace platform {

// A canvas that draws on another with its origin moved: what is drawn at (0, 0) here lands
// at Offset there. Pen, brush and font are this canvas's own and go with each primitive,
// so figures drawn at different offsets share one target, whatever kind of canvas it is.
class TOffsetCanvas : public TCanvas {
public:
    explicit TOffsetCanvas(TCanvas& Target) : FTarget(Target) {}

    TCanvas& Target() const { return FTarget; }
    TPoint Offset() const { return FOffset; }
    void SetOffset(const TPoint& Offset) { FOffset = Offset; }

    void LineTo(int X, int Y) override;
    void Polyline(std::span<const TPoint> Points) override;
    void Polygon(std::span<const TPoint> Points) override;
    void Rectangle(int X1, int Y1, int X2, int Y2) override;
    using TCanvas::Rectangle;
    void FillRect(const TRect& R) override;
    void Ellipse(int X1, int Y1, int X2, int Y2) override;
    TColor GetPixel(int X, int Y) override;
    void SetPixel(int X, int Y, TColor Color) override;
    void TextOut(int X, int Y, const QString& Text) override;
    // The target's clip seen from here; empty where the target cannot tell its clip.
    TRect ClipRect() override;

protected:
    TSize MeasureText(const QString& Text) override;

private:
    void Sync();
    void Back();
    std::vector<TPoint> Moved(std::span<const TPoint> Points) const;

    TCanvas& FTarget;
    TPoint FOffset;
};

} // namespace platform
