#pragma once

#include "platform/GraphicControl.h"

namespace platform {

// A graphic control whose drawing is its OnPaint event.
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TScrollBox* AParent = nullptr) : TGraphicControl(AParent) {}

    void Paint() override;

    TNotifyEvent OnPaint;
};

} // namespace platform
