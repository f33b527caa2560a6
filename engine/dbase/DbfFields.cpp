#include "engine/dbase/DbfFields.h"

#include "engine/dbase/DbfCodePage.h"
#include "engine/driver/FieldDesc.h"
#include "engine/io/SortableBytes.h"
#include "engine/value/CivilDate.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

namespace engine::dbase {

TDbfTypeMap MapDbfType(char type) {
    const TDbfType* t = FindDbfType(type);
    return t ? TDbfTypeMap{t->Physical, t->Logical, t->SubType} : TDbfTypeMap{};
}

bool IsMemoType(char type) {
    const TDbfType* t = FindDbfType(type);
    return t && t->Memo;
}

FLDDesc DbfFieldDesc(const TDbfFieldInfo& field, UINT16 logicalOffset) {
    const TDbfTypeMap map = MapDbfType(field.Type);
    TLogicalField f{field.Number, field.Name, map.Logical, map.SubType, field.Length};
    const bool sized = map.Logical == fldFLOAT && field.Type != 'O'; // N and F
    if (map.Logical == fldZSTRING || sized)
        f.Units1 = field.Length;
    if (sized)
        f.Units2 = field.Decimals;
    return LogicalFieldDesc(f, logicalOffset);
}

std::int32_t DbfDayNumber(int year, int month, int day) {
    return year >= 1 && year <= 9999 && IsCivilDate(year, month, day)
               ? DayNumberOf(year, month, day)
               : 0;
}

std::string_view DbfChars(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string_view DbfTrimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

std::optional<double> DbfNumberValue(std::string_view s) {
    s = DbfTrimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return d;
}

namespace {

bool AllZero(std::span<const std::byte> bytes) {
    for (auto b : bytes)
        if (b != std::byte{0})
            return false;
    return true;
}

std::uint64_t BigEndian(std::span<const std::byte> bytes) {
    std::uint64_t v = 0;
    for (auto b : bytes)
        v = (v << 8) | static_cast<std::uint8_t>(b);
    return v;
}

void DecodeNumber(std::string_view s, TValue& out) {
    if (const auto d = DbfNumberValue(s))
        out.SetFloat(*d);
    else
        out.SetNull();
}

void DecodeDate(std::string_view s, TValue& out) {
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        auto [end, ec] = std::from_chars(s.data() + at, s.data() + at + widths[i], parts[i]);
        if (ec != std::errc() || end != s.data() + at + widths[i]) {
            out.SetNull();
            return;
        }
        at += static_cast<std::size_t>(widths[i]);
    }
    const std::int32_t day = DbfDayNumber(parts[0], parts[1], parts[2]);
    if (day == 0)
        out.SetNull();
    else
        out.SetDate(day);
}

void DecodeLogical(char c, TValue& out) {
    switch (c) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        out.SetBool(true);
        break;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        out.SetBool(false);
        break;
    default: // '?' and blank: not set
        out.SetNull();
        break;
    }
}

void DecodeMemoPointer(std::string_view s, char type, TValue& out) {
    s = DbfTrimmed(s);
    std::uint32_t block = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), block);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || block == 0) {
        out.SetNull();
        return;
    }
    TBlobRef ref;
    ref.Kind = type == 'M' ? TBlobKind::Memo : type == 'B' ? TBlobKind::Binary : TBlobKind::Ole;
    ref.Pointer = block;
    out.SetBlob(ref);
}

} // namespace

void DecodeDbfField(std::span<const std::byte> record, const TDbfFieldInfo& field,
                    const TDbfText& text, TValue& out) {
    const auto bytes = record.subspan(field.Offset, field.Length);
    switch (field.Type) {
    case 'C': {
        std::size_t n = bytes.size();
        while (n > 0 && (bytes[n - 1] == std::byte{' '} || bytes[n - 1] == std::byte{0}))
            --n;
        if (n == 0) {
            out.SetNull();
            return;
        }
        std::string& s = out.TextBuffer();
        s.clear();
        text.Append(s, bytes.first(n));
        return;
    }
    case 'N':
    case 'F':
        DecodeNumber(DbfChars(bytes), out);
        return;
    case 'D':
        DecodeDate(DbfChars(bytes), out);
        return;
    case 'L':
        DecodeLogical(static_cast<char>(bytes[0]), out);
        return;
    case 'M':
    case 'B':
    case 'G':
        DecodeMemoPointer(DbfChars(bytes), field.Type, out);
        return;
    case 'I':
    case '+':
        if (AllZero(bytes))
            out.SetNull();
        else
            out.SetInt(Flipped32(static_cast<std::uint32_t>(BigEndian(bytes))));
        return;
    case 'O': {
        if (AllZero(bytes)) {
            out.SetNull();
            return;
        }
        out.SetFloat(FlippedDouble(BigEndian(bytes)));
        return;
    }
    case '@': {
        if (AllZero(bytes)) {
            out.SetNull();
            return;
        }
        // Milliseconds on the day-number scale, as a big-endian double.
        out.SetTimestamp(std::bit_cast<double>(BigEndian(bytes)));
        return;
    }
    default:
        out.SetNull();
        return;
    }
}

} // namespace engine::dbase
