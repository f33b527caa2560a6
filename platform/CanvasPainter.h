#pragma once

#include "platform/CanvasQt.h"

namespace platform {

// A canvas over a painter someone else began: a printer page, an SVG generator, a widget's
// paint event. The painter's own transform and clip are kept; each primitive leaves the
// painter's state as it found it.
class TPainterCanvas : public TQtCanvas {
public:
    // Takes its pixels per inch from the painter's device.
    explicit TPainterCanvas(QPainter& Painter);

    QPainter& Painter() { return FPainter; }
    TRect ClipRect() override;

protected:
    QPainter* BeginDraw() override;
    void EndDraw(QPainter* Painter, const TRect& Touched) override;

private:
    QPainter& FPainter;
};

} // namespace platform
