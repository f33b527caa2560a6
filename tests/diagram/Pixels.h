#pragma once

#include "platform/CanvasTypes.h"
#include "platform/Colors.h"
#include "platform/FixedCanvas.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <initializer_list>

// What a drawing left in an image, read back as colours and places.

inline platform::TColor PixelAt(const QImage& Image, int X, int Y) {
    return platform::QColorToColor(Image.pixelColor(X, Y));
}

// The smallest rectangle holding every pixel of Colour inside Within; null when none is.
inline QRect InkBounds(const QImage& Image, const QRect& Within, platform::TColor Colour) {
    QRect Bounds;
    const QRect Area = Within & Image.rect();
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (PixelAt(Image, X, Y) == Colour)
                Bounds |= QRect(X, Y, 1, 1);
    return Bounds;
}

// The smallest rectangle holding every pixel where A and B differ; null when none does.
inline QRect Differences(const QImage& A, const QImage& B, const QRect& Within = {}) {
    QRect Bounds;
    const QRect Area = Within.isNull() ? A.rect() : Within & A.rect();
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (A.pixel(X, Y) != B.pixel(X, Y))
                Bounds |= QRect(X, Y, 1, 1);
    return Bounds;
}

// True when A and B differ, and only in Places.
inline bool DiffersOnlyIn(const QImage& A, const QImage& B, std::initializer_list<QRect> Places) {
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X) {
            if (A.pixel(X, Y) == B.pixel(X, Y))
                continue;
            bool Inside = false;
            for (const QRect& Place : Places)
                Inside |= Place.contains(X, Y);
            if (!Inside)
                return false;
        }
    return !Differences(A, B).isNull();
}

// Every pixel of the segment from A to B in Colour, B itself left out as a line leaves it. The
// segment runs across, down or at 45 degrees.
inline bool Drawn(const QImage& Image, platform::TPoint A, platform::TPoint B,
                  platform::TColor Colour = platform::clBlack) {
    const int DX = (B.x > A.x) - (B.x < A.x);
    const int DY = (B.y > A.y) - (B.y < A.y);
    for (platform::TPoint P = A; P != B; P = P + platform::TPoint{DX, DY})
        if (PixelAt(Image, P.x, P.y) != Colour)
            return false;
    return true;
}

// Pixels of the Windows-style rectangle (right and bottom edges left out).
inline QRect Area(int X1, int Y1, int X2, int Y2) {
    return QRect(X1, Y1, X2 - X1, Y2 - Y1);
}

// A canvas of the test's fixed text metrics filled with Fill, so that a white box body
// stands out from what the box left untouched.
inline void Clear(platform::TCanvas& Canvas, int Width, int Height, platform::TColor Fill) {
    Canvas.Pen.Mode = platform::pmCopy;
    Canvas.Brush = {Fill, platform::bsSolid};
    Canvas.FillRect({0, 0, Width, Height});
    Canvas.Brush.Style = platform::bsClear;
}

// Text alone on a canvas of Fill, as a reference for what a drawing shows at that place.
inline QImage TextAlone(int Width, int Height, platform::TColor Fill, platform::TPoint At,
                        const QString& Text, const platform::TFont& Font) {
    platform::TFixedCanvas Canvas(Width, Height, 6, 13);
    Clear(Canvas, Width, Height, Fill);
    Canvas.Font = Font;
    Canvas.TextOut(At.x, At.y, Text);
    return Canvas.Image().copy();
}
