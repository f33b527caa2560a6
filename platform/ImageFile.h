#pragma once

#include <QSaveFile>
#include <QString>
#include <memory>

class QImage;

namespace platform {

// A picture file written a band of rows at a time, so that a picture of any size needs only
// one band in memory. The rows come top to bottom; the file replaces an existing one only
// once it is whole (Finish), and a failure leaves the old file as it was. Errors are thrown
// as EFileError.
class TImageFileWriter {
public:
    enum class TFormat { Bmp, Png };

    // DotsPerInch goes into the file as its resolution.
    static std::unique_ptr<TImageFileWriter> Create(TFormat Format, const QString& FileName,
                                                    int Width, int Height, int DotsPerInch = 96);
    virtual ~TImageFileWriter();

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int RowsWritten() const { return FRow; }
    // The next Band.height() rows; Band is Width() pixels wide, 32-bit RGB.
    void WriteRows(const QImage& Band);
    void Finish();

protected:
    TImageFileWriter(const QString& FileName, int Width, int Height, int DotsPerInch);
    // 24-bit rows, blue-green-red (Bmp) or red-green-blue (Png) as the format wants them.
    virtual void WriteBand(const QImage& Band, int FirstRow) = 0;
    virtual void FinishFile() = 0;
    void Write(const char* Data, qint64 Size);
    QSaveFile& File() { return FFile; }
    int DotsPerMeter() const;
    [[noreturn]] void Fail() const;

private:
    QSaveFile FFile;
    QString FFileName;
    int FWidth;
    int FHeight;
    int FDotsPerInch;
    int FRow = 0;
};

} // namespace platform
