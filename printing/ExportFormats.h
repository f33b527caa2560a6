#pragma once

#include <QString>

// The files the map is exported as. The Windows metafile comes in two kinds: the Windows
// 3.1 placeable metafile (WMF) and the enhanced metafile (EMF).
enum class TExportFormat { Wmf, Emf, Bmp, Svg, Png, Pdf };

struct TExportFormatInfo {
    TExportFormat Format;
    QString Description; // as the save dialog's filter names it
    QString Extension;   // without the dot
    bool Raster;         // drawn into pixels rather than recorded as figures
};

const TExportFormatInfo& InfoOf(TExportFormat Format);
// The save dialog's filter for one format: "Windows Metafile|*.wmf".
QString FilterOf(TExportFormat Format);
// A format by a file's extension, in any case; false for one the map is not exported as.
bool FormatOfExtension(const QString& Extension, TExportFormat& Format);
