#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace platform {

// Raised when the settings file cannot be written; the message is the
// program's own text "Unable to write to <file>".
class EIniFileError : public std::runtime_error {
public:
    explicit EIniFileError(const QString& fileName);
    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
};

// A Windows INI file: "[Section]" lines, then "Key=Value" lines. Section and
// key names compare case-insensitively; lines the program does not touch
// (comments, other sections, unknown keys) are kept as they were. As with the
// platform's profile functions, every write goes to the file at once, so a
// failure leaves the keys after it unwritten.
class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // A value that is not an integer (decimal, or hex as $1F / 0x1F) gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    QStringList ReadSection(const QString& section) const; // its key names, in file order
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    // Each write rewrites the file; failure raises EIniFileError.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);
    void UpdateFile();

private:
    struct TLine {
        QString Text; // as read, or as written last
        QString Key;  // empty for comments, blanks and lines without '='
    };
    struct TSection {
        QString Name; // empty for the lines before the first section
        std::vector<TLine> Lines;
    };

    const TSection* FindSection(const QString& section) const;
    TSection* FindSection(const QString& section);
    const TLine* FindLine(const TSection& s, const QString& key) const;
    void Load();

    QString FFileName;
    QString FLineBreak = QStringLiteral("\r\n");
    std::vector<TSection> FSections;
};

} // namespace platform
