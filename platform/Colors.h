#pragma once

#include <QColor>
#include <cstdint>

namespace platform {

// Colours as the program stores them: 0x00BBGGRR, or a system colour (high byte 0xFF,
// low byte the palette entry) that is resolved against the application palette when drawn.
using TColor = std::uint32_t;

constexpr TColor clSystemColor = 0xFF000000;

constexpr TColor RGBToColor(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(TColor c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(TColor c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

constexpr TColor clBlack = RGBToColor(0, 0, 0);
constexpr TColor clMaroon = RGBToColor(128, 0, 0);
constexpr TColor clGreen = RGBToColor(0, 128, 0);
constexpr TColor clOlive = RGBToColor(128, 128, 0);
constexpr TColor clNavy = RGBToColor(0, 0, 128);
constexpr TColor clPurple = RGBToColor(128, 0, 128);
constexpr TColor clTeal = RGBToColor(0, 128, 128);
constexpr TColor clGray = RGBToColor(128, 128, 128);
constexpr TColor clSilver = RGBToColor(192, 192, 192);
constexpr TColor clRed = RGBToColor(255, 0, 0);
constexpr TColor clLime = RGBToColor(0, 255, 0);
constexpr TColor clYellow = RGBToColor(255, 255, 0);
constexpr TColor clBlue = RGBToColor(0, 0, 255);
constexpr TColor clFuchsia = RGBToColor(255, 0, 255);
constexpr TColor clAqua = RGBToColor(0, 255, 255);
constexpr TColor clWhite = RGBToColor(255, 255, 255);

constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clBtnText = clSystemColor | 18;

// Not a colour: what GetPixel answers for a point outside the canvas's clip.
constexpr TColor clNone = 0x1FFFFFFF;

constexpr bool IsSystemColor(TColor c) {
    return (c & clSystemColor) == clSystemColor;
}

// Where a system colour takes its value: the desktop's palette, as windows and dialogs
// do, or the values the old platform gave them by default, for a drawing that keeps its
// own colours whatever the desktop (the map: white surface, grey work space).
enum class TColorScheme { Desktop, Classic };

// A system colour resolved to its RGB value; other colours unchanged.
TColor ColorToRGB(TColor color, TColorScheme scheme = TColorScheme::Desktop);
QColor ColorToQColor(TColor color, TColorScheme scheme = TColorScheme::Desktop);
TColor QColorToColor(const QColor& color);

} // namespace platform
