#pragma once

#include "platform/CanvasGdi.h"
#include "platform/RecordBytes.h"

namespace platform {

// A canvas that records a placeable Windows 3.1 metafile: the Aldus header with the picture's
// bounds and size, then the metafile header and the drawing records. Scale sets the picture's
// size on paper (0.5: half the size each way) without touching its coordinates. The format's
// coordinates are 16-bit: a picture wider or higher than that is recorded in coarser units.
class TWmfCanvas : public TGdiCanvas {
public:
    TWmfCanvas(int Width, int Height, int PixelsPerInch = 96, double Scale = 1.0);

    QByteArray Finish() override;

    // Canvas pixels per recorded unit: 1 unless the picture passes the 16-bit range.
    int UnitPixels() const { return FUnit; }
    // The header's units per inch.
    int UnitsPerInch() const { return FUnitsPerInch; }

    static constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
    static constexpr int PlaceableSize = 22;
    static constexpr int HeaderWords = 9;

protected:
    void WriteCreatePen(int Slot, const TGdiPen& Pen) override;
    void WriteCreateBrush(int Slot, const TGdiBrush& Brush) override;
    void WriteCreateFont(int Slot, const TGdiFont& Font) override;
    void WriteSelectObject(int Slot) override;
    void WriteDeleteObject(int Slot) override;
    void WriteRop2(int Mode) override;
    void WriteBkMode(int Mode) override;
    void WriteBkColor(TColor Color) override;
    void WriteTextColor(TColor Color) override;
    void WriteMoveTo(int X, int Y) override;
    void WriteLineTo(int X, int Y) override;
    void WritePolyline(std::span<const TPoint> Points) override;
    void WritePolygon(std::span<const TPoint> Points) override;
    void WriteRectangle(int Left, int Top, int Right, int Bottom) override;
    void WriteEllipse(int Left, int Top, int Right, int Bottom) override;
    void WriteSetPixel(int X, int Y, TColor Color) override;
    void WriteText(int X, int Y, const QString& Text, const TGdiFont& Font,
                   const std::vector<int>& Offsets) override;

private:
    // Opens a record of the function; End fills in its size.
    void Begin(std::uint16_t Function);
    void End();
    void Word(int V) { FRecords.I16(V); }
    void Color(TColor C) { FRecords.U32(C & 0x00FFFFFF); }
    // A canvas coordinate in recorded units.
    int Unit(int V) const;
    void Points(std::uint16_t Function, std::span<const TPoint> Points);

    int FUnit = 1;
    int FUnitsPerInch = 96;
    TRecordBytes FRecords;
    qsizetype FRecordStart = 0;
    std::uint32_t FMaxRecord = 0;
    bool FFinished = false;
};

} // namespace platform
