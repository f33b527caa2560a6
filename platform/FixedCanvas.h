#pragma once

#include "platform/CanvasImage.h"

#include <vector>

namespace platform {

// One primitive as a TFixedCanvas saw it, with the state it was drawn in.
struct TCanvasCall {
    QString Op; // "MoveTo", "LineTo", "Polyline", "Polygon", "Rectangle", "FillRect",
                // "Ellipse", "SetPixel", "TextOut"
    std::vector<TPoint> Points; // rectangles and ellipses: the two corners
    QString Text;
    TColor Color = clNone; // SetPixel
    TPen Pen;
    TBrush Brush;
    TFont Font;
};

// A test canvas whose text metrics do not depend on the installed fonts: every character
// is CharWidth pixels wide and every text LineHeight high. It draws into its own image like
// any image canvas and records each primitive.
class TFixedCanvas : public TImageCanvas {
public:
    TFixedCanvas(int Width = 640, int Height = 480, int CharWidth = 6, int LineHeight = 13);

    const std::vector<TCanvasCall>& Calls() const { return FCalls; }
    void ClearCalls() { FCalls.clear(); }
    // The recorded calls of one kind, in order.
    std::vector<TCanvasCall> CallsOf(const QString& Op) const;

    void MoveTo(int X, int Y) override;
    void LineTo(int X, int Y) override;
    void Polyline(std::span<const TPoint> Points) override;
    void Polygon(std::span<const TPoint> Points) override;
    void Rectangle(int X1, int Y1, int X2, int Y2) override;
    using TCanvas::Rectangle;
    void FillRect(const TRect& R) override;
    void Ellipse(int X1, int Y1, int X2, int Y2) override;
    void SetPixel(int X, int Y, TColor Color) override;
    void TextOut(int X, int Y, const QString& Text) override;

private:
    void Record(const QString& Op, std::vector<TPoint> Points, const QString& Text = {},
                TColor Color = clNone);

    std::vector<TCanvasCall> FCalls;
};

} // namespace platform
