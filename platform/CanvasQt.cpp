#include "platform/CanvasQt.h"

#include "platform/CanvasFont.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

QPainter::CompositionMode ModeFor(TPenMode mode) {
    switch (mode) {
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    case pmCopy:
        break;
    }
    return QPainter::CompositionMode_SourceOver;
}

QPolygon ToPolygon(std::span<const TPoint> points) {
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const TPoint& p : points)
        polygon << p.ToQPoint();
    return polygon;
}

TRect BoundsOf(std::span<const TPoint> points) {
    if (points.empty())
        return {};
    TRect r{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
    for (const TPoint& p : points)
        r = r.United({p.x, p.y, p.x + 1, p.y + 1});
    return r;
}

TRect Normalized(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// On a scaled device (a high-density screen, a scaled printer page) Qt strokes on the
// mathematical line, half across the pixels on either side of it; the old platform's pixels
// lie right of and below their coordinates, so strokes there move half a pixel in.
bool IsScaled(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    return t.m11() != 1.0 || t.m22() != 1.0 || t.m12() != 0.0 || t.m21() != 0.0;
}

// A line as the old platform drew it: from its first pixel up to, not including, its last,
// whichever way it runs. Qt leaves out the right (or lower) end of a line in either
// direction; a line running left or up takes the pixels of its reverse, with its own end
// pixel clipped off and its start pixel added.
void DrawSegment(QPainter& painter, const TPoint& from, const TPoint& to, bool thin) {
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    if (dx == 0 && dy == 0)
        return;
    if (IsScaled(painter)) {
        // The flat ends then lie on the first pixel's outer edge and the last pixel's inner.
        const double length = std::hypot(dx, dy);
        const QPointF shift(0.5 - 0.5 * dx / length, 0.5 - 0.5 * dy / length);
        painter.drawLine(QLineF(QPointF(from.x, from.y) + shift, QPointF(to.x, to.y) + shift));
        return;
    }
    const int major = std::abs(dx) >= std::abs(dy) ? dx : dy;
    if (major > 0 || !thin) {
        painter.drawLine(from.ToQPoint(), to.ToQPoint());
        return;
    }
    painter.save();
    const QRegion clip = painter.hasClipping() ? painter.clipRegion()
                                               : QRegion(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);
    painter.setClipRegion(clip - QRegion(to.x, to.y, 1, 1));
    painter.drawLine(to.ToQPoint(), from.ToQPoint());
    painter.drawPoint(from.ToQPoint());
    painter.restore();
}

// Qt hands 96 spans or more at once to its thread pool, which costs far more than a thin
// line (each of whose pixels is a span): drag feedback redraws such lines at every mouse
// move. An upright line drawn in pieces of at most 64 pixels covers the same pixels without
// it. A slanted one is drawn whole, since pieces might round a pixel differently.
constexpr int LinePiece = 64;

void DrawThinSegment(QPainter& painter, const TPoint& from, const TPoint& to) {
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    if ((dx != 0 && dy != 0) || IsScaled(painter)) {
        DrawSegment(painter, from, to, true);
        return;
    }
    // Running left or up, the line takes the pixels after its end up to its start: drawn
    // the other way round, one pixel on, it needs no clipping of its own.
    const bool back = dx < 0 || dy < 0;
    const TPoint unit{dx < 0 ? 1 : 0, dy < 0 ? 1 : 0};
    TPoint a = back ? to + unit : from;
    const TPoint end = back ? from + unit : to;
    const TPoint step{dx != 0 ? LinePiece : 0, dy != 0 ? LinePiece : 0};
    for (int left = std::abs(dx + dy); left > LinePiece; left -= LinePiece, a = a + step)
        DrawSegment(painter, a, a + step, true);
    DrawSegment(painter, a, end, true);
}

// A closed figure with the painter's pen and brush; on a scaled device the fill and the
// outline are drawn apart, the outline moved half a pixel in.
template <class TDraw> void DrawClosed(QPainter& painter, TDraw draw) {
    if (!IsScaled(painter)) {
        draw();
        return;
    }
    const QPen pen = painter.pen();
    if (painter.brush().style() != Qt::NoBrush) {
        painter.setPen(Qt::NoPen);
        draw();
    }
    if (pen.style() != Qt::NoPen) {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.translate(0.5, 0.5);
        draw();
        painter.translate(-0.5, -0.5);
    }
}

// The rectangle outline of a pen runs through the last pixel inside, as on the old platform.
QRect OutlineRect(const TRect& r) {
    return {r.Left, r.Top, r.Width() - 1, r.Height() - 1};
}

} // namespace

void TQtCanvas::DrawLine(QPainter& painter, const TPoint& from, const TPoint& to) const {
    if (Pen.Style == psSolid && Pen.Width <= 1)
        DrawThinSegment(painter, from, to);
    else
        DrawSegment(painter, from, to, Pen.Width <= 1);
}

QFont TQtCanvas::CurrentQFont() const {
    return MakeQFont(Font, FPixelsPerInch);
}

int TQtCanvas::PenReach() const {
    return Pen.Style == psClear ? 0 : Pen.Width / 2 + 1;
}

void TQtCanvas::PreparePen(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(ModeFor(Pen.Mode));
    if (Pen.Style == psClear) {
        painter.setPen(Qt::NoPen);
        return;
    }
    QPen pen(QtColor(Pen.Color));
    pen.setWidth(std::max(1, Pen.Width));
    // On a device that shrinks the drawing (a reduced picture) a line stays a whole device
    // pixel wide in its own colour, rather than a faint part of one.
    const QTransform t = painter.deviceTransform();
    if (std::max(1, Pen.Width) * std::sqrt(std::abs(t.determinant())) < 1.0) {
        pen.setWidth(1);
        pen.setCosmetic(true);
    }
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (Pen.Style == psDot)
        pen.setDashPattern({3, 3});
    else if (Pen.Style == psDash)
        pen.setDashPattern({18, 6});
    painter.setPen(pen);
}

void TQtCanvas::PrepareBrush(QPainter& painter) const {
    if (Brush.Style == bsClear)
        painter.setBrush(Qt::NoBrush);
    else
        painter.setBrush(QtColor(Brush.Color));
}

void TQtCanvas::LineTo(int X, int Y) {
    const TPoint from = PenPos;
    PenPos = {X, Y};
    QPainter* painter = BeginDraw();
    if (!painter)
        return;
    PreparePen(*painter);
    DrawLine(*painter, from, {X, Y});
    const TPoint ends[] = {from, {X, Y}};
    EndDraw(painter, BoundsOf(ends).Inflated(PenReach(), PenReach()));
}

void TQtCanvas::Polyline(std::span<const TPoint> Points) {
    if (Points.size() < 2)
        return;
    QPainter* painter = BeginDraw();
    if (!painter)
        return;
    PreparePen(*painter);
    // Segment by segment, so each joint is drawn once: inverted feedback keeps its corners.
    for (size_t i = 1; i < Points.size(); ++i)
        DrawLine(*painter, Points[i - 1], Points[i]);
    EndDraw(painter, BoundsOf(Points).Inflated(PenReach(), PenReach()));
}

void TQtCanvas::Polygon(std::span<const TPoint> Points) {
    if (Points.size() < 2)
        return;
    QPainter* painter = BeginDraw();
    if (!painter)
        return;
    PreparePen(*painter);
    PrepareBrush(*painter);
    const QPolygon polygon = ToPolygon(Points);
    DrawClosed(*painter, [&] { painter->drawPolygon(polygon, Qt::OddEvenFill); });
    EndDraw(painter, BoundsOf(Points).Inflated(PenReach(), PenReach()));
}

void TQtCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    const TRect r = Normalized(X1, Y1, X2, Y2);
    if (r.IsEmpty())
        return;
    QPainter* painter = BeginDraw();
    if (!painter)
        return;
    PreparePen(*painter);
    if (Pen.Style == psClear) {
        // Without an outline the brush covers the whole rectangle.
        if (Brush.Style != bsClear)
            painter->fillRect(r.ToQRect(), QtColor(Brush.Color));
    } else if (Brush.Style == bsClear && Pen.Style == psSolid && Pen.Width <= 1 && r.Width() > 2 &&
               r.Height() > 2 && !IsScaled(*painter)) {
        // The outline as a closed line through the last pixels inside, each pixel once. A
        // frame two pixels across or less is left to Qt, as it always was.
        painter->setBrush(Qt::NoBrush);
        const TPoint corners[] = {{r.Left, r.Top},
                                  {r.Right - 1, r.Top},
                                  {r.Right - 1, r.Bottom - 1},
                                  {r.Left, r.Bottom - 1},
                                  {r.Left, r.Top}};
        for (size_t i = 1; i < std::size(corners); ++i)
            DrawThinSegment(*painter, corners[i - 1], corners[i]);
    } else {
        PrepareBrush(*painter);
        DrawClosed(*painter, [&] { painter->drawRect(OutlineRect(r)); });
    }
    EndDraw(painter, r.Inflated(PenReach(), PenReach()));
}

void TQtCanvas::FillRect(const TRect& R) {
    const TRect r = Normalized(R.Left, R.Top, R.Right, R.Bottom);
    if (r.IsEmpty() || Brush.Style == bsClear)
        return;
    QPainter* painter = BeginDraw();
    if (!painter)
        return;
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(r.ToQRect(), QtColor(Brush.Color));
    EndDraw(painter, r);
}

void TQtCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    const TRect r = Normalized(X1, Y1, X2, Y2);
    if (r.IsEmpty())
        return;
    QPainter* painter = BeginDraw();
    if (!painter)
        return;
    PreparePen(*painter);
    PrepareBrush(*painter);
    DrawClosed(*painter, [&] { painter->drawEllipse(OutlineRect(r)); });
    EndDraw(painter, r.Inflated(PenReach(), PenReach()));
}

TColor TQtCanvas::GetPixel(int, int) {
    return clNone;
}

void TQtCanvas::SetPixel(int X, int Y, TColor Color) {
    QPainter* painter = BeginDraw();
    if (!painter)
        return;
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(QRect(X, Y, 1, 1), QtColor(Color));
    EndDraw(painter, {X, Y, X + 1, Y + 1});
}

void TQtCanvas::TextOut(int X, int Y, const QString& Text) {
    const TSize extent = TextExtent(Text);
    PenPos = {X + extent.cx, Y};
    QPainter* painter = BeginDraw();
    if (!painter)
        return;
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const TRect box{X, Y, X + extent.cx, Y + extent.cy};
    if (Brush.Style != bsClear)
        painter->fillRect(box.ToQRect(), QtColor(Brush.Color));
    const QFont font = CurrentQFont();
    painter->setFont(font);
    painter->setPen(QtColor(Font.Color));
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->drawText(QPoint(X, Y + QFontMetrics(font).ascent()), DrawnText(Font, Text));
    // Glyphs may overhang their advance (italics), so a little more is shown.
    const int overhang = std::max(2, extent.cy / 4);
    EndDraw(painter, box.Inflated(overhang, 0));
}

TSize TQtCanvas::MeasureText(const QString& Text) {
    return platform::MeasureText(Font, FPixelsPerInch, Text);
}

TColor TQtCanvas::ReadImagePixel(const QImage& Image, const TPoint& Origin, const QRegion& Clip,
                                 int X, int Y) {
    const QPoint p(X + Origin.x, Y + Origin.y);
    if (!Clip.contains(p))
        return clNone;
    const qreal ratio = Image.devicePixelRatio();
    const QPoint device(static_cast<int>(std::floor(p.x() * ratio)),
                        static_cast<int>(std::floor(p.y() * ratio)));
    if (!Image.rect().contains(device))
        return clNone;
    const QRgb rgb = Image.pixel(device);
    return RGBToColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

bool TQtCanvas::WriteImagePixel(QImage& Image, const TPoint& Origin, const QRegion& Clip, int X,
                                int Y, const QColor& Color) {
    const QPoint p(X + Origin.x, Y + Origin.y);
    if (!Clip.contains(p))
        return false;
    const qreal ratio = Image.devicePixelRatio();
    const QRect device(QPoint(static_cast<int>(std::floor(p.x() * ratio)),
                              static_cast<int>(std::floor(p.y() * ratio))),
                       QPoint(static_cast<int>(std::ceil((p.x() + 1) * ratio)) - 1,
                              static_cast<int>(std::ceil((p.y() + 1) * ratio)) - 1));
    const QRect inside = device & Image.rect();
    if (inside.isEmpty())
        return false;
    const QRgb rgb = Color.rgb();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            Image.setPixel(x, y, rgb);
    return true;
}

} // namespace platform
