#pragma once

#include "platform/Canvas.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace platform {

// What the old platform's graphics device interface knew of a pen, a brush and a font: the
// objects a metafile creates, selects and deletes.
struct TGdiPen {
    int Style = 0; // PS_SOLID, PS_DASH, PS_DOT, PS_NULL
    int Width = 1;
    TColor Color = clBlack; // RGB, never a system colour
    bool operator==(const TGdiPen&) const = default;
};

struct TGdiBrush {
    int Style = 0; // BS_SOLID, BS_NULL
    TColor Color = clBlack;
    bool operator==(const TGdiBrush&) const = default;
};

struct TGdiFont {
    int Height = 0; // negative: the characters' em height in logical units
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int CharSet = 0;
    int PitchAndFamily = 0;
    QString Face;
    bool operator==(const TGdiFont&) const = default;
};

namespace gdi {
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5;
constexpr int BS_SOLID = 0, BS_NULL = 1;
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int R2_NOT = 6, R2_XORPEN = 7, R2_NOTXORPEN = 10, R2_COPYPEN = 13;
constexpr int FW_NORMAL = 400, FW_BOLD = 700;
constexpr int VARIABLE_PITCH = 2, FF_SWISS = 0x20;
} // namespace gdi

// A canvas that records its drawing as device-context records: the part the two metafile
// formats share. It keeps the device's state (selected objects, raster operation, text
// colour and background, current position) and writes a record only where the drawing
// needs another state; each distinct pen, brush and font is created once and kept while
// there is room for it in the object table. Text is measured with the fonts the screen
// uses, at the picture's resolution, and written with those advances, so readers set it
// where it was measured. System colours take their classic values: a file does not follow the
// desktop it was written on.
//
// Coordinates are the picture's logical units; one unit is one pixel at PixelsPerInch.
class TGdiCanvas : public TCanvas {
public:
    TGdiCanvas(int Width, int Height, int PixelsPerInch);
    ~TGdiCanvas() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int PixelsPerInch() const { return FPixelsPerInch; }

    void LineTo(int X, int Y) override;
    void Polyline(std::span<const TPoint> Points) override;
    void Polygon(std::span<const TPoint> Points) override;
    void Rectangle(int X1, int Y1, int X2, int Y2) override;
    using TCanvas::Rectangle;
    void FillRect(const TRect& R) override;
    void Ellipse(int X1, int Y1, int X2, int Y2) override;
    // A recording cannot be read back.
    TColor GetPixel(int X, int Y) override;
    void SetPixel(int X, int Y, TColor Color) override;
    void TextOut(int X, int Y, const QString& Text) override;
    // The whole picture.
    TRect ClipRect() override;

    // The finished file; no drawing may follow.
    virtual QByteArray Finish() = 0;

    // The most objects a recording keeps alive at once: past it the least recently used
    // object that is not selected is deleted.
    static constexpr int ObjectLimit = 32;

protected:
    TSize MeasureText(const QString& Text) override;

    // Slots count from 0; the lowest free slot takes each new object.
    virtual void WriteCreatePen(int Slot, const TGdiPen& Pen) = 0;
    virtual void WriteCreateBrush(int Slot, const TGdiBrush& Brush) = 0;
    virtual void WriteCreateFont(int Slot, const TGdiFont& Font) = 0;
    virtual void WriteSelectObject(int Slot) = 0;
    virtual void WriteDeleteObject(int Slot) = 0;
    virtual void WriteRop2(int Mode) = 0;
    virtual void WriteBkMode(int Mode) = 0;
    virtual void WriteBkColor(TColor Color) = 0;
    virtual void WriteTextColor(TColor Color) = 0;
    virtual void WriteMoveTo(int X, int Y) = 0;
    virtual void WriteLineTo(int X, int Y) = 0;
    virtual void WritePolyline(std::span<const TPoint> Points) = 0;
    virtual void WritePolygon(std::span<const TPoint> Points) = 0;
    virtual void WriteRectangle(int Left, int Top, int Right, int Bottom) = 0;
    virtual void WriteEllipse(int Left, int Top, int Right, int Bottom) = 0;
    virtual void WriteSetPixel(int X, int Y, TColor Color) = 0;
    // Offsets: where each character of Text begins and where it ends (TextOffsets).
    virtual void WriteText(int X, int Y, const QString& Text, const TGdiFont& Font,
                           const std::vector<int>& Offsets) = 0;

    // The most objects alive at once so far: the size the object table needs.
    int ObjectHighWater() const { return FHighWater; }

private:
    enum class TKind { Pen, Brush, Font };
    struct TObject {
        TKind Kind = TKind::Pen;
        TGdiPen Pen;
        TGdiBrush Brush;
        TGdiFont Font;
        bool Used = false;
        unsigned LastUse = 0;
    };

    TGdiPen DevicePen() const;
    TGdiBrush DeviceBrush() const;
    TGdiFont DeviceFont() const;
    // Creates the object if no slot holds it yet and selects it.
    void Select(TKind Kind, const TObject& Wanted);
    int FindObject(const TObject& Wanted) const;
    int FreeSlot();
    void SelectPen(const TGdiPen& Pen);
    void SelectBrush(const TGdiBrush& Brush);
    void SelectFont(const TGdiFont& Font);
    void SetRop2(int Mode);
    void SetBkMode(int Mode);
    void SetBkColor(TColor Color);
    void SetTextColor(TColor Color);
    // The pen's raster operation for lines and outlines.
    void PrepareLines();
    void MoveDeviceTo(const TPoint& P);

    int FWidth;
    int FHeight;
    int FPixelsPerInch;
    std::vector<TObject> FObjects;
    int FSelected[3] = {-1, -1, -1};
    int FHighWater = 0;
    unsigned FUseClock = 0;
    int FRop2 = gdi::R2_COPYPEN;
    int FBkMode = gdi::OPAQUE;
    TColor FBkColor = clWhite;
    TColor FTextColor = clBlack;
    TPoint FDevicePos;
};

} // namespace platform
