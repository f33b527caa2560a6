#pragma once

#include "platform/CanvasTypes.h"
#include "platform/Colors.h"

#include <QString>
#include <optional>
#include <span>

namespace platform {

enum TPenStyle { psSolid, psDash, psDot, psClear };
// pmNot inverts what lies under the pen, pmXor combines it with the pen colour, pmNotXor
// with its inverse: in each, drawing the same figure twice restores every pixel.
enum TPenMode { pmCopy, pmNot, pmXor, pmNotXor };
enum TBrushStyle { bsSolid, bsClear };

using TFontStyles = unsigned;
enum : TFontStyles { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

using TFontCharset = int;
enum : TFontCharset { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2 };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    bool operator==(const TPen&) const = default;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool operator==(const TBrush&) const = default;
};

// Size is in points; a face named "Symbol" (or the symbol character set) takes its
// characters in the Symbol encoding, as the map's key and index marks are written.
struct TFont {
    QString Name = QStringLiteral("Arial");
    int Size = 8;
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    TFontCharset CharSet = DEFAULT_CHARSET;
    bool operator==(const TFont&) const = default;
};

// A drawing surface with the pen, brush and font state of the old platform's device
// contexts. Pen, Brush, Font and PenPos are plain state, read by each primitive when it
// draws, so a recorder (metafile writer, test canvas) sees exactly what a screen sees.
//
// Coordinates are logical pixels; rectangles exclude their right and bottom edges, and a
// line does not draw its end pixel. Lines and fills are not antialiased; text is, in grey.
class TCanvas {
public:
    TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    virtual ~TCanvas() = default;

    TPen Pen;
    TBrush Brush;
    TFont Font;
    TPoint PenPos;

    virtual void MoveTo(int X, int Y) { PenPos = {X, Y}; }
    // From PenPos to (X, Y), which becomes PenPos.
    virtual void LineTo(int X, int Y) = 0;
    // Lines through the points; the last point's pixel is not drawn. PenPos is unchanged.
    virtual void Polyline(std::span<const TPoint> Points) = 0;
    // Closed outline with the pen, filled with the brush (alternate fill).
    virtual void Polygon(std::span<const TPoint> Points) = 0;
    // Outline with the pen, inside filled with the brush.
    virtual void Rectangle(int X1, int Y1, int X2, int Y2) = 0;
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    // Brush only, in copy mode whatever the pen mode.
    virtual void FillRect(const TRect& R) = 0;
    // Ellipse within the bounding box, outline with the pen, filled with the brush.
    virtual void Ellipse(int X1, int Y1, int X2, int Y2) = 0;
    // Pixels in copy mode; GetPixel gives clNone outside the clip or where the device cannot
    // be read.
    virtual TColor GetPixel(int X, int Y) = 0;
    virtual void SetPixel(int X, int Y, TColor Color) = 0;
    // Top-left of the text at (X, Y), in the font colour; the text's box is filled with the
    // brush first unless the brush is clear. The pen mode does not apply to text.
    virtual void TextOut(int X, int Y, const QString& Text) = 0;

    TSize TextExtent(const QString& Text);
    int TextWidth(const QString& Text) { return TextExtent(Text).cx; }
    int TextHeight(const QString& Text) { return TextExtent(Text).cy; }

    // The part of the canvas drawing may reach now, in canvas coordinates.
    virtual TRect ClipRect() = 0;

    // Every character CharWidth pixels wide and every text LineHeight high, whatever the
    // font: for tests whose expectations must not depend on the installed fonts.
    void UseFixedTextMetrics(int CharWidth, int LineHeight);
    void UseDeviceTextMetrics() { FFixedMetrics.reset(); }
    bool HasFixedTextMetrics() const { return FFixedMetrics.has_value(); }

protected:
    // The extent of a text in the current font as the device measures it.
    virtual TSize MeasureText(const QString& Text) = 0;

private:
    std::optional<TSize> FFixedMetrics;
};

} // namespace platform
