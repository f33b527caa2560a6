#pragma once

#include "platform/CanvasQt.h"

#include <QImage>
#include <QPainter>

namespace platform {

// A canvas over its own image (32-bit RGB): bitmaps, measurements, tests.
class TImageCanvas : public TQtCanvas {
public:
    // Width and Height in logical pixels; the image holds DevicePixelRatio times as many.
    TImageCanvas(int Width, int Height, TColor Fill = clWhite, qreal DevicePixelRatio = 1.0);
    ~TImageCanvas() override;

    QImage& Image() { return FImage; }
    const QImage& Image() const { return FImage; }
    TRect ClipRect() override;
    TColor GetPixel(int X, int Y) override;
    void SetPixel(int X, int Y, TColor Color) override;

protected:
    QPainter* BeginDraw() override;
    void EndDraw(QPainter* Painter, const TRect& Touched) override;

private:
    QImage FImage;
    QPainter FPainter;
};

} // namespace platform
