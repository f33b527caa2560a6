#pragma once

namespace platform {

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Keys and buttons held at a mouse event, compared as exact sets: Shift == (ssShift | ssLeft).
using TShiftState = unsigned;
enum : TShiftState {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};

} // namespace platform
