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
    // Pictures of the map take the classic system colours, whatever the desktop's are.
    TColorScheme ColorScheme() const override { return FColorScheme; }
    void SetColorScheme(TColorScheme Scheme) { FColorScheme = Scheme; }

protected:
    QPainter* BeginDraw() override;
    void EndDraw(QPainter* Painter, const TRect& Touched) override;

private:
    QPainter& FPainter;
    TColorScheme FColorScheme = TColorScheme::Desktop;
};

} // namespace platform
