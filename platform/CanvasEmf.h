#pragma once

#include "platform/CanvasGdi.h"
#include "platform/RecordBytes.h"

namespace platform {

// A canvas that records an enhanced metafile: its header (bounds, frame, reference device),
// the window of the drawing mapped onto the picture's size, the drawing records and the end
// record. Scale sets the picture's size (0.5: half the size each way) while the records keep
// the canvas's coordinates; the reference device has PixelsPerInch pixels per inch.
class TEmfCanvas : public TGdiCanvas {
public:
    TEmfCanvas(int Width, int Height, int PixelsPerInch = 96, double Scale = 1.0);

    QByteArray Finish() override;

    // The picture's size in device pixels.
    int PictureWidth() const { return FPictureWidth; }
    int PictureHeight() const { return FPictureHeight; }

    static constexpr std::uint32_t Signature = 0x464D4520; // " EMF"
    static constexpr int HeaderSize = 108;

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
    void Begin(std::uint32_t Type);
    void End();
    void Color(TColor C) { FRecords.U32(C & 0x00FFFFFF); }
    void Pair(std::uint32_t Type, int A, int B);
    void Single(std::uint32_t Type, std::uint32_t Value);
    void Box(std::uint32_t Type, int Left, int Top, int Right, int Bottom);
    void Points(std::uint32_t Type, std::span<const TPoint> Points);
    // Object indexes count from 1: 0 is the metafile itself.
    static std::uint32_t Handle(int Slot) { return static_cast<std::uint32_t>(Slot) + 1; }

    int FPictureWidth;
    int FPictureHeight;
    TRecordBytes FRecords;
    qsizetype FRecordStart = 0;
    std::uint32_t FRecordCount = 0;
    int FHighestHandle = 0;
    bool FFinished = false;
};

} // namespace platform
