#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// A file the program writes could not be created or written; the message names the file,
// as the application's error box shows it.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    static EFileError CannotCreate(const QString& FileName) {
        return EFileError(QStringLiteral("Cannot create file %1").arg(FileName).toStdString());
    }
    static EFileError CannotWrite(const QString& FileName) {
        return EFileError(QStringLiteral("Unable to write to %1").arg(FileName).toStdString());
    }
};

} // namespace platform
