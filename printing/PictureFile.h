#pragma once

#include "printing/ExportFormats.h"

#include <QString>

class TMapPicture;

// Writes the picture's extent to FileName in Format, Scale times its full size each way
// (1, 1/2, 1/4). Figures stay figures in the metafiles, SVG and PDF, which are only given a
// smaller size; bitmaps are drawn at the smaller size, a band of rows at a time. The file
// replaces an existing one only once it is whole; a failure throws platform::EFileError.
void WritePictureFile(const TMapPicture& Picture, TExportFormat Format, double Scale,
                      const QString& FileName);

// Rows drawn at once into a bitmap: what a picture of any size holds in memory.
constexpr int PictureBandRows = 256;
