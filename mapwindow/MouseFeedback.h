#pragma once

#include "platform/CanvasTypes.h"

#include <span>

namespace platform {
class TCanvas;
}

// Drag feedback, drawn straight onto the map surface with the inverting pen, black, one
// pixel wide and without a brush: drawing a figure twice restores every pixel. The pen is
// solid and in copy mode again afterwards.

// Dotted for the rubber band, solid for box outlines. Right and bottom edges left out.
void DrawInvertedRect(platform::TCanvas& Surface, const platform::TRect& R, bool Dotted);
// Each joint once, so that the figure drawn again leaves nothing behind.
void DrawInvertedLines(platform::TCanvas& Surface, std::span<const platform::TPoint> Points);
