#pragma once

// Independent readers of the pictures the program writes, and how alike two pictures are.
// The readers are other people's programs (libwmf's, libemf2svg's, poppler's) or Qt's own
// readers of SVG and bitmaps, never the program's writers.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace readers {

inline bool Have(const QString& Program) {
    return !QStandardPaths::findExecutable(Program).isEmpty();
}

struct TRun {
    int ExitCode = -1;
    QByteArray Output;
};

// Runs a reader to its end; a program that cannot start gives -1.
inline TRun Run(const QString& Program, const QStringList& Arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Program, Arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll()};
}

inline QByteArray ReadAll(const QString& FileName) {
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// libwmf's SVG names no namespace, keeps a DTD that lives on the net and copies the
// metafile's 8-bit text bytes as they are: made readable for Qt's SVG reader.
inline QByteArray CleanWmfSvg(QByteArray Svg) {
    const qsizetype doctype = Svg.indexOf("<!DOCTYPE");
    if (doctype >= 0)
        Svg.remove(doctype, Svg.indexOf('>', doctype) + 1 - doctype);
    Svg.replace("<svg ", "<svg xmlns=\"http://www.w3.org/2000/svg\" ");
    return QString::fromLatin1(Svg).toUtf8();
}

// An SVG drawn by Qt's SVG renderer at Width x Height on white.
inline QImage RasterizeSvg(const QByteArray& Svg, int Width, int Height) {
    QSvgRenderer renderer(Svg);
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!renderer.isValid())
        return {};
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, Width, Height));
    return image;
}

// A picture flattened onto white at the size of Reference, as the readers' outputs need
// to be before two pictures are compared.
inline QImage OnWhiteAt(const QImage& Picture, const QSize& Size) {
    QImage flat(Picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, Picture);
    painter.end();
    if (flat.size() == Size)
        return flat;
    return flat.scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

inline bool IsInk(QRgb Pixel) {
    return qRed(Pixel) < 200 || qGreen(Pixel) < 200 || qBlue(Pixel) < 200;
}

inline QRect InkBounds(const QImage& Image);

// libwmf's players fit what is drawn to their page, margins left out: their picture put back
// over the ink of the reference picture.
inline QImage FitInkTo(const QImage& Seen, const QImage& Reference) {
    QImage fitted(Reference.size(), QImage::Format_RGB32);
    fitted.fill(Qt::white);
    const QRect from = InkBounds(Seen);
    const QRect to = InkBounds(Reference);
    if (from.isEmpty() || to.isEmpty())
        return fitted;
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(to.x(), to.y(), to.width(), to.height()), Seen,
                      QRectF(from.x(), from.y(), from.width(), from.height()));
    return fitted;
}

// Of the ink (pixels clearly not white) in Expected, the share that Actual also has within
// Tolerance pixels: how much of a drawing another rendering shows, whatever its
// antialiasing and fonts.
inline double InkFound(const QImage& Expected, const QImage& Actual, int Tolerance) {
    const int w = std::min(Expected.width(), Actual.width());
    const int h = std::min(Expected.height(), Actual.height());
    std::vector<unsigned char> ink(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[static_cast<size_t>(y) * w + x] = IsInk(Actual.pixel(x, y)) ? 1 : 0;
    long total = 0, found = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!IsInk(Expected.pixel(x, y)))
                continue;
            ++total;
            bool near = false;
            for (int dy = -Tolerance; dy <= Tolerance && !near; ++dy)
                for (int dx = -Tolerance; dx <= Tolerance && !near; ++dx) {
                    const int ax = x + dx, ay = y + dy;
                    near = ax >= 0 && ay >= 0 && ax < w && ay < h &&
                           ink[static_cast<size_t>(ay) * w + ax];
                }
            found += near ? 1 : 0;
        }
    return total == 0 ? 1.0 : static_cast<double>(found) / static_cast<double>(total);
}

// The colour around a point, as a reader that smooths its edges still shows it.
inline bool ColourNear(const QImage& Image, int X, int Y, QColor Colour, int Spread = 40) {
    const QColor c = Image.pixelColor(X, Y);
    return std::abs(c.red() - Colour.red()) <= Spread &&
           std::abs(c.green() - Colour.green()) <= Spread &&
           std::abs(c.blue() - Colour.blue()) <= Spread;
}

// How many pixels of two pictures of one size differ.
inline long DifferingPixels(const QImage& A, const QImage& B) {
    long count = 0;
    for (int y = 0; y < std::min(A.height(), B.height()); ++y)
        for (int x = 0; x < std::min(A.width(), B.width()); ++x)
            count += A.pixel(x, y) != B.pixel(x, y) ? 1 : 0;
    return count;
}

// The smallest rectangle holding all the ink of a picture.
inline QRect InkBounds(const QImage& Image) {
    int left = Image.width(), top = Image.height(), right = -1, bottom = -1;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (IsInk(Image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Some ink within Radius pixels of a point: a line a reader may have moved by a pixel.
inline bool InkNear(const QImage& Image, int X, int Y, int Radius) {
    for (int dy = -Radius; dy <= Radius; ++dy)
        for (int dx = -Radius; dx <= Radius; ++dx)
            if (Image.rect().contains(X + dx, Y + dy) && IsInk(Image.pixel(X + dx, Y + dy)))
                return true;
    return false;
}

} // namespace readers
