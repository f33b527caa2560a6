/*
 * Hands painting to the OnPaint handler; without one nothing is drawn.
 */
#include "platform/PaintBox.h"

namespace platform {

void TPaintBox::Paint() {
    if (OnPaint)
        OnPaint(this);
}

} // namespace platform
