#pragma once

#include "platform/ScrollBoxControl.h"

namespace platform {

// A child without an area of its own (the map's links): it sits in the stacking order but
// the parent's Update never paints it and the mouse never finds it; it draws itself,
// usually on another control's canvas, when the program calls its Paint. Its bounds, if
// any are set, are ignored for painting, hit tests and the scroll range: whoever owns the
// drawing it lies on repaints it.
class TCustomControl : public TControl {
public:
    explicit TCustomControl(TScrollBox* AParent = nullptr) : TControl(AParent) {}

    bool HasArea() const override { return false; }
};

} // namespace platform
