#pragma once

#include "platform/ScrollBoxControl.h"

#include <memory>

namespace platform {

class TCanvas;

// A windowless control that draws on its parent's surface. Its canvas has the control's
// top-left as origin and is clipped to the control: during the parent's Update to the part
// of the control being painted, at other times to the whole control (and the drawing shows
// at once).
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TScrollBox* AParent = nullptr);
    ~TGraphicControl() override;

    TCanvas* Canvas() const { return FCanvas.get(); }

private:
    std::unique_ptr<TCanvas> FCanvas;
};

} // namespace platform
