#pragma once

#include "engine/Dbi.h"
#include "engine/dbase/DbfHeader.h"
#include "engine/value/Value.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine::dbase {

class TDbfText;

struct TDbfTypeMap {
    UINT16 Physical = fldUNKNOWN;
    UINT16 Logical = fldUNKNOWN;
    UINT16 SubType = 0;
};

TDbfTypeMap MapDbfType(char type);
bool IsMemoType(char type); // M, B, G: a block number into the .DBT
// The field under xltFIELD; `logicalOffset` is its place in the logical record.
FLDDesc DbfFieldDesc(const TDbfFieldInfo& field, UINT16 logicalOffset);

// Day number (1 Jan 0001 = 1) of a proleptic Gregorian date; 0 when the date
// does not exist.
std::int32_t DbfDayNumber(int year, int month, int day);

// A stored field's bytes as characters, and those without the blanks and
// NULs that pad them on either side.
std::string_view DbfChars(std::span<const std::byte> bytes);
std::string_view DbfTrimmed(std::string_view s);
// The number an N or F field's text holds (blanks around it, a sign in
// front); nothing for blank text, overflow marks ("*****") and other text.
std::optional<double> DbfNumberValue(std::string_view text);

// Decodes one field of a record (the record's bytes from the delete flag on).
// Blank values are Null. Memo-type fields come back as a blob handle whose
// Pointer is the block number and whose Length is not yet known (0); the
// table fills it in.
void DecodeDbfField(std::span<const std::byte> record, const TDbfFieldInfo& field,
                    const TDbfText& text, TValue& out);

// The decoding of a table's records worked out once from its fields: the
// fields grouped by how they decode, so that a record runs a few tight loops
// instead of a switch per field. Each decodes as DecodeDbfField decodes it.
class TDbfRecordDecoder {
public:
    // `fields` and `text` outlive the decoder.
    TDbfRecordDecoder(const std::vector<TDbfFieldInfo>& fields, const TDbfText& text);
    // `record` holds every field (as the header has checked); `values` get
    // one value per field.
    void DecodeAll(std::span<const std::byte> record, std::vector<TValue>& values) const;

    // A number right-aligned in at most sixteen bytes, read sixteen at once
    // (those ending where it ends): which of them are its own, its point's,
    // and the byte masks (low half, high half) of its digits before and after
    // the point (all of them after, when it has none), worked out once.
    struct TFixedAt {
        std::uint64_t Below[2], Above[2];
        std::uint16_t PadBits, PointBit;
        std::uint16_t End, Index, Length;
        std::uint8_t Decimals;
    };

private:
    struct TAt {
        std::uint16_t Offset;
        std::uint16_t Length;
        std::uint16_t Index; // of the value
    };
    std::vector<TAt> FChars, FNumbers, FDates, FLogicals;
    std::vector<TFixedAt> FFixedNumbers;
    std::vector<std::uint16_t> FOthers; // through DecodeDbfField

    // Dates of a table cluster in months: each month met is worked out once,
    // as the day number before its first day and its length (0: no month).
    struct TMonth {
        std::uint32_t YearMonth = 0; // YYYYMM as stored
        std::int32_t Before = 0;
        std::uint8_t Days = 0;
    };
    std::int32_t DayOf(std::uint32_t ymd) const; // 0: no such day
    mutable std::array<TMonth, 256> FMonths{};
    const std::vector<TDbfFieldInfo>* FFields;
    const TDbfText* FText;
    bool FAsciiSame;
};

} // namespace engine::dbase
