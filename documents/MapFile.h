#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// The map file: a flat sequence of fixed-size little-endian records, with no window in it.
// Names are UTF-8 here; the file holds their bytes.
namespace mapfile {

inline constexpr std::size_t MagicSize = 12;
inline constexpr char Magic10[] = "Morkaline1.0";
inline constexpr char Magic11[] = "Morkaline1.1";
inline constexpr std::size_t OptionCount = 4;
// Byte 0 of a name field holds the length, so a name has at most 255 bytes.
inline constexpr std::size_t NameFieldSize = 256;
inline constexpr std::size_t MaxNameBytes = NameFieldSize - 1;
inline constexpr std::size_t Header10Size = MagicSize + OptionCount;
inline constexpr std::size_t Header11Size = MagicSize + OptionCount + 1 + 4;
inline constexpr std::size_t TableRecordSize = NameFieldSize + 4 + 4;
inline constexpr std::size_t LinkRecordSize = 3 * NameFieldSize + 4 + 4;
inline constexpr std::size_t NodeRecordSize = 4 + 4;

enum class TMapVersion { V10, V11 };

// The view options and zoom as the file stores them: '1' for a checked option.
struct TMapHeader {
    TMapVersion Version = TMapVersion::V11;
    char CrossPoints = '0';
    char FieldTypes = '0';
    char Grid = '1';
    char Snap = '1';
    // Version 1.1 only: the first digit of Round(1 / zoom factor).
    char ZoomDigit = '1';
    // Version 1.1 only: how many table records follow the header.
    std::int32_t TableCount = 0;
};

struct NodeRecord {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// A box: its table's name and its left and top at the file's zoom.
struct TableRecord {
    std::string Name;
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// The nodes of one link, known by the names of its two tables and of its constraint.
struct LinkRecord {
    std::string MasterName;
    std::string DependentName;
    std::string ConstraintName;
    std::vector<NodeRecord> Nodes;
};

struct TMapContents {
    TMapHeader Header;
    std::vector<TableRecord> Tables;
    std::vector<LinkRecord> Links;
};

// What reading found. Header is set once the whole header was read and sound, also when
// the records after it are then rejected; Contents only when the whole file is accepted.
struct TMapReading {
    std::optional<TMapHeader> Header;
    std::optional<TMapContents> Contents;
    // Why the file was rejected, for the error box's details; empty when accepted.
    std::string Fault;

    bool Accepted() const { return Contents.has_value(); }
};

// A name longer than a name field holds: the map cannot be saved without losing the table.
class ENameTooLong : public std::runtime_error {
public:
    explicit ENameTooLong(const std::string& Name);
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// A map file that cannot be opened, read, created or written; the message names the file
// and the system's reason.
class EMapFileIO : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a version 1.1 file. Throws ENameTooLong before producing anything.
std::string EncodeMapFile(const TMapContents& Contents);

// Writes a version 1.1 file whatever Contents.Header.Version says. The bytes go to a new
// file in the same folder, synced, then renamed over FileName: a failure leaves the old
// file as it was. Throws ENameTooLong (nothing written) or EMapFileIO.
void WriteMapFile(const std::string& FileName, const TMapContents& Contents);

// Checks every record against its size and every count against the bytes that are there.
TMapReading DecodeMapFile(std::span<const std::byte> Bytes);
// Throws EMapFileIO when the file cannot be opened or read; a file that is not a sound map
// is not an error here but a reading without contents.
TMapReading ReadMapFile(const std::string& FileName);

// A name field's bytes as text: UTF-8 when they are, else Windows-1252 as the old system
// wrote them.
std::string DecodeName(std::span<const std::byte> Bytes);

} // namespace mapfile
