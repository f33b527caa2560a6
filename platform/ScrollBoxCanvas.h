#pragma once

#include "platform/CanvasQt.h"

#include <QPainter>
#include <QRegion>

namespace platform {

class TControl;
class TScrollBox;

// The canvas of a graphic control, or of the scroll box itself: it draws into the scroll
// box's backing image. Origin is the control's top-left (the client origin for the scroll
// box's own canvas); the clip is the part being painted during the scroll box's Update, and
// otherwise the control within the client area, in which case what is drawn is shown at
// once.
class TControlCanvas : public TQtCanvas {
public:
    explicit TControlCanvas(TControl* Control);
    explicit TControlCanvas(TScrollBox* Box);
    ~TControlCanvas() override;

    TRect ClipRect() override;
    TColorScheme ColorScheme() const override;
    TColor GetPixel(int X, int Y) override;
    void SetPixel(int X, int Y, TColor Color) override;

protected:
    QPainter* BeginDraw() override;
    void EndDraw(QPainter* Painter, const TRect& Touched) override;

private:
    TScrollBox* Box() const;
    TPoint Origin() const;
    // In the box's client coordinates.
    QRegion Clip() const;
    void Show(const TRect& Touched) const;

    TControl* FControl = nullptr;
    TScrollBox* FBox = nullptr;
    QPainter FPainter;
};

} // namespace platform
