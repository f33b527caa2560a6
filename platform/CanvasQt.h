#pragma once

#include "platform/Canvas.h"

#include <QFont>

class QImage;
class QPainter;
class QRegion;

namespace platform {

// The primitives drawn with QPainter; a subclass supplies the painter (with origin and clip
// already in place) for each primitive and learns what the primitive touched.
class TQtCanvas : public TCanvas {
public:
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

    // Font points become pixels as on the old platform: round(Size * PixelsPerInch / 72).
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Ppi) { FPixelsPerInch = Ppi > 0 ? Ppi : 96; }
    // The Qt font that Font stands for on this canvas.
    QFont CurrentQFont() const;
    // Where the canvas's system colours take their values.
    virtual TColorScheme ColorScheme() const { return TColorScheme::Desktop; }
    QColor QtColor(TColor Color) const { return ColorToQColor(Color, ColorScheme()); }

protected:
    // A painter for one primitive, or nullptr when the canvas cannot draw now.
    virtual QPainter* BeginDraw() = 0;
    // Touched: what the primitive may have changed, in canvas coordinates.
    virtual void EndDraw(QPainter* Painter, const TRect& Touched) = 0;

    TSize MeasureText(const QString& Text) override;

    // Pixel access for canvases over an image: Origin is where canvas (0, 0) lies in the
    // image's logical coordinates, Clip the region drawing may reach there.
    static TColor ReadImagePixel(const QImage& Image, const TPoint& Origin, const QRegion& Clip,
                                 int X, int Y);
    static bool WriteImagePixel(QImage& Image, const TPoint& Origin, const QRegion& Clip, int X,
                                int Y, const QColor& Color);

private:
    void PreparePen(QPainter& Painter) const;
    // From its first pixel up to, not including, its last, with the pen's style and width.
    void DrawLine(QPainter& Painter, const TPoint& From, const TPoint& To) const;
    void PrepareBrush(QPainter& Painter) const;
    int PenReach() const;

    int FPixelsPerInch = 96;
};

} // namespace platform
