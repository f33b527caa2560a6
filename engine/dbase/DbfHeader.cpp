#include "engine/dbase/DbfHeader.h"

#include "engine/EngineError.h"
#include "engine/dbase/DbfCodePage.h"
#include "engine/io/Bytes.h"
#include "engine/io/File.h"

#include <algorithm>

namespace engine::dbase {

namespace {

constexpr std::size_t FixedPart = 32;
constexpr std::size_t Level7Part = 68;
constexpr std::byte Terminator{0x0D};

[[noreturn]] void Corrupt(const std::string& context, const std::string& what) {
    throw TEngineError(DBIERR_CORRUPT, context + ": " + what);
}

// Level from byte 0 (bits 0-2 the version, bit 3 the IV memo, bit 7 any memo).
void ReadVersion(TDbfHeader& h, const std::string& context) {
    switch (h.Version) {
    case 0x03: // III+, IV or 5 without memo
    case 0x43:
    case 0x63:
        h.Level = h.LanguageId == 0 ? 3 : 4;
        return;
    case 0x83:
        h.Level = 3;
        h.Memo = TDbtLayout::Three;
        return;
    case 0x8B:
    case 0xCB:
        h.Level = 4;
        h.Memo = TDbtLayout::Four;
        return;
    case 0x04:
        h.Level = 7;
        return;
    case 0x8C:
        h.Level = 7;
        h.Memo = TDbtLayout::Four;
        return;
    case 0x02:
        throw TEngineError(DBIERR_UNKNOWNTBLTYPE,
                           context + ": a dBASE II table, which this engine does not read");
    case 0x30:
    case 0x31:
    case 0x32:
    case 0xF5:
    case 0xFB:
        throw TEngineError(DBIERR_UNKNOWNTBLTYPE,
                           context + ": a FoxPro table, which this engine does not read");
    default:
        throw TEngineError(DBIERR_UNKNOWNTBLTYPE, context + ": not a dBASE table (version byte " +
                                                      std::to_string(h.Version) + ")");
    }
}

bool IsKnownType(char type, int level) {
    switch (type) {
    case 'C':
    case 'N':
    case 'D':
    case 'L':
    case 'M':
        return true;
    case 'F':
    case 'B':
    case 'G':
        return true; // the level is raised to fit them below
    case 'I':
    case '+':
    case 'O':
    case '@':
        return level == 7;
    default:
        return false;
    }
}

// Widths the types allow; a reader past them would misread the record.
bool WidthFits(char type, std::uint8_t length, std::uint8_t decimals) {
    switch (type) {
    case 'C':
        return length >= 1;
    case 'N':
    case 'F': // dBASE stops at 20; export and GIS tools write wider numbers
        return length >= 1 && decimals < length;
    case 'D':
        return length == 8;
    case 'L':
        return length == 1;
    case 'M':
    case 'B':
    case 'G':
        return length == 10;
    case 'I':
    case '+':
        return length == 4;
    case 'O':
    case '@':
        return length == 8;
    default:
        return false;
    }
}

std::string FieldName(const TBytes& b, std::size_t at, std::size_t size, const TDbfText& text) {
    std::string raw = b.ZString(at, size);
    while (!raw.empty() && raw.back() == ' ')
        raw.pop_back();
    return text.Decode(std::as_bytes(std::span(raw)));
}

void ReadFields(const TBytes& b, TDbfHeader& h, const std::string& context) {
    const bool seven = h.Level == 7;
    const std::size_t slot = seven ? 48 : 32;
    const std::size_t start = seven ? Level7Part : FixedPart;
    const TDbfText text(h.CodePage);
    std::size_t at = start;
    std::uint32_t offset = 1;
    while (true) {
        if (at < h.HeaderLength && b.Data()[at] == Terminator) {
            h.TerminatorFound = true;
            break;
        }
        // Some writers leave the terminator out or zero it; the fields then
        // end where the header does, which the record length must confirm.
        if (at + slot > h.HeaderLength || b.Data()[at] == std::byte{0})
            break;
        TDbfFieldInfo f;
        f.Number = static_cast<std::uint16_t>(h.Fields.size() + 1);
        std::size_t typeAt = seven ? at + 32 : at + 11;
        char type = static_cast<char>(b.U8(typeAt));
        if (type >= 'a' && type <= 'z')
            type = static_cast<char>(type - 32);
        f.Type = type;
        f.Length = b.U8(typeAt + 1 + (seven ? 0 : 4));
        f.Decimals = b.U8(typeAt + 2 + (seven ? 0 : 4));
        f.MdxTag = b.U8(seven ? at + 37 : at + 31) != 0;
        if (seven)
            f.NextAutoInc = b.U32(at + 42);
        f.Name = FieldName(b, at, seven ? 32 : 11, text);
        const std::string which = "field " + std::to_string(f.Number);
        if (!IsKnownType(type, h.Level))
            Corrupt(context, which + " has the type '" + std::string(1, type) +
                                 "', unknown to dBASE level " + std::to_string(h.Level));
        if (!WidthFits(type, f.Length, f.Decimals))
            Corrupt(context, which + " (" + std::string(1, type) + ") has the impossible width " +
                                 std::to_string(f.Length) + "." + std::to_string(f.Decimals));
        if (type == 'M' || type == 'B' || type == 'G')
            h.HasMemoFields = true;
        f.Offset = static_cast<std::uint16_t>(offset);
        offset += f.Length;
        if (offset > h.RecordLength)
            Corrupt(context,
                    which + " ends past the record length " + std::to_string(h.RecordLength));
        h.Fields.push_back(std::move(f));
        at += slot;
    }
    if (!h.TerminatorFound && offset != h.RecordLength)
        Corrupt(context, "the field list has no end mark (0x0D) inside the header of " +
                             std::to_string(h.HeaderLength) + " bytes");
    if (h.TerminatorFound && seven) {
        h.PropertiesOffset = at + 1;
        h.PropertiesSize = h.HeaderLength - h.PropertiesOffset;
    }
}

} // namespace

std::uint64_t RecordsInFile(const TDbfHeader& h, std::uint64_t fileSize) {
    if (fileSize <= h.HeaderLength || h.RecordLength == 0)
        return 0;
    return (fileSize - h.HeaderLength) / h.RecordLength;
}

TDbfHeader ParseDbfHeader(std::span<const std::byte> bytes, std::uint64_t fileSize,
                          const std::string& context) {
    const TBytes b(bytes, context);
    if (bytes.size() < FixedPart)
        throw TEngineError(DBIERR_UNKNOWNTBLTYPE, context + ": too short for a dBASE table (" +
                                                      std::to_string(bytes.size()) + " bytes)");
    TDbfHeader h;
    h.Version = b.U8(0);
    h.LanguageId = b.U8(29);
    ReadVersion(h, context);
    h.Year = 1900 + b.U8(1);
    h.Month = b.U8(2);
    h.Day = b.U8(3);
    h.StoredRecords = b.U32(4);
    h.HeaderLength = b.U16(8);
    h.RecordLength = b.U16(10);
    h.Transaction = b.U8(14);
    h.MdxFlag = b.U8(28) != 0;
    if (b.U8(15) != 0)
        throw TEngineError(DBIERR_NOTSUPPORTED,
                           context + ": the table is encrypted, which this engine does not read");
    const std::size_t minHeader = h.Level == 7 ? Level7Part : FixedPart;
    if (h.HeaderLength < minHeader)
        Corrupt(context, "header length " + std::to_string(h.HeaderLength) +
                             " is shorter than the fixed part");
    if (h.HeaderLength > bytes.size() || h.HeaderLength > fileSize)
        Corrupt(context, "header length " + std::to_string(h.HeaderLength) +
                             " passes the end of the file (" + std::to_string(fileSize) +
                             " bytes)");
    if (h.RecordLength == 0)
        Corrupt(context, "record length 0");
    if (h.Level == 7) {
        h.LanguageDriver = b.ZString(32, 32);
        h.CodePage = CodePageOfDriverName(h.LanguageDriver);
    }
    if (h.CodePage == 0)
        h.CodePage = CodePageOfLanguageId(h.LanguageId);
    ReadFields(b, h, context);
    // A bare 0x03 does not tell III from IV, nor does anything tell IV from 5
    // but the types that only the later levels have.
    for (const auto& f : h.Fields) {
        if (f.Type == 'F' && h.Level == 3)
            h.Level = 4;
        if ((f.Type == 'B' || f.Type == 'G') && h.Level < 5)
            h.Level = 5;
    }
    if (h.HasMemoFields && h.Memo == TDbtLayout::None)
        h.Memo = h.Level == 3 ? TDbtLayout::Three : TDbtLayout::Four;
    const std::uint64_t held = RecordsInFile(h, fileSize);
    if (h.StoredRecords > held)
        Corrupt(context, "the header states " + std::to_string(h.StoredRecords) +
                             " records but the file holds " + std::to_string(held));
    return h;
}

TDbfHeader ReadDbfHeader(const TFile& file) {
    std::array<std::byte, FixedPart> fixed{};
    std::size_t n = file.ReadSome(0, fixed);
    if (n < FixedPart)
        return ParseDbfHeader(std::span(fixed).first(n), file.Size(), file.Path());
    const std::size_t length = static_cast<std::uint8_t>(fixed[8]) |
                               static_cast<std::size_t>(static_cast<std::uint8_t>(fixed[9])) << 8;
    std::vector<std::byte> all(std::min<std::uint64_t>(std::max(length, FixedPart), file.Size()));
    file.ReadAt(0, all);
    return ParseDbfHeader(all, file.Size(), file.Path());
}

} // namespace engine::dbase
