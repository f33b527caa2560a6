#include "engine/dbase/DbfFields.h"

#include "engine/dbase/DbfCodePage.h"
#include "engine/driver/FieldDesc.h"
#include "engine/io/SortableBytes.h"
#include "engine/value/CivilDate.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// Exact powers of ten: a double holds each up to 10^22.
constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Bit 7 set in each byte of `w` that is a blank or a NUL (the pad of stored
// values), exactly: no byte is flagged for its neighbour's sake.
inline std::uint64_t PadBytes(std::uint64_t w) {
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    auto zero = [](std::uint64_t x) { return ~(((x & Low7) + Low7) | x | Low7); };
    return zero(w) | zero(w ^ 0x2020202020202020ull);
}

inline std::uint64_t Load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

constexpr std::uint64_t HighBits = 0x8080808080808080ull;

// `s` without the blanks and NULs that pad it at its end, eight at a time.
std::string_view WithoutTrailingPad(std::string_view s) {
    std::size_t end = s.size();
    if constexpr (std::endian::native == std::endian::little) {
        while (end >= 8) {
            const std::uint64_t pad = PadBytes(Load8(s.data() + end - 8));
            if (pad != HighBits) {
                end -= static_cast<std::size_t>(std::countl_zero(~pad & HighBits)) / 8;
                return s.substr(0, end);
            }
            end -= 8;
        }
    }
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\0'))
        --end;
    return s.substr(0, end);
}

// ... and at both ends (most numbers stand right-aligned among blanks).
std::string_view WithoutPad(std::string_view s) {
    s = WithoutTrailingPad(s);
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (s.size() - i >= 8) {
            const std::uint64_t pad = PadBytes(Load8(s.data() + i));
            if (pad != HighBits)
                return s.substr(i +
                                static_cast<std::size_t>(std::countr_zero(~pad & HighBits)) / 8);
            i += 8;
        }
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == '\0'))
        ++i;
    return s.substr(i);
}

bool PlainAscii(std::string_view s) {
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8)
        seen |= Load8(s.data() + i);
    if (i < s.size() && s.size() >= 8)
        seen |= Load8(s.data() + s.size() - 8); // the last eight again, the rest among them
    else
        for (; i < s.size(); ++i)
            seen |= static_cast<unsigned char>(s[i]);
    return (seen & HighBits) == 0;
}

// Text ends at its trailing pad; blank text is NULL.
// `asciiSame`: the text's own answer, asked once per table.
void DecodeChars(std::string_view s, const TDbfText& text, bool asciiSame, TValue& out) {
    s = WithoutTrailingPad(s);
    if (s.empty()) {
        out.SetNull();
        return;
    }
    std::string& buffer = out.TextBuffer();
    buffer.clear();
    if (asciiSame && PlainAscii(s))
        buffer.append(s);
    else
        text.Append(buffer, std::as_bytes(std::span(s.data(), s.size())));
}

// Plain fixed-point digits between their blanks ("   -123.45") as a scaled
// integer: the digits and the power of ten are both exact doubles, so their
// quotient is the nearest double to the number, as from_chars would give.
// False for anything else (a plus sign, exponents, more digits than a double
// holds exactly), which from_chars then reads.
bool ParseFixedPoint(std::string_view s, double& out) {
    s = WithoutPad(s);
    std::size_t i = 0;
    const std::size_t end = s.size();
    const bool negative = i < end && s[i] == '-';
    i += negative ? 1 : 0;
    // 19 digits never overflow the integer they are gathered in.
    if (i == end || end - i > 19)
        return false;
    std::uint64_t digits = 0;
    std::size_t dot = end;
    for (std::size_t k = i; k < end; ++k) {
        const unsigned d = static_cast<unsigned char>(s[k]) - unsigned{'0'};
        if (d <= 9)
            digits = digits * 10 + d;
        else if (s[k] == '.' && dot == end)
            dot = k;
        else
            return false;
    }
    const std::size_t decimals = dot == end ? 0 : end - dot - 1;
    if ((dot == i && decimals == 0) || digits > std::uint64_t{1} << 53) // "." alone
        return false;
    const double magnitude = static_cast<double>(digits) / PowersOfTen[decimals];
    out = negative ? -magnitude : magnitude;
    return true;
}

void DecodeNumber(std::string_view s, TValue& out) {
    if (const auto d = DbfNumberValue(s))
        out.SetFloat(*d);
    else
        out.SetNull();
}

// Eight digit values 0..9, one a byte (the first, most significant, in the
// lowest byte of a little-endian load), as their number: pairs, then fours,
// then all eight, by multiplying lanes at once.
inline std::uint32_t EightDigitValues(std::uint64_t digits) {
    std::uint64_t v = digits * 10 + (digits >> 8);
    v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
         ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
        32;
    return static_cast<std::uint32_t>(v);
}

// Eight digit characters as their number, or false when a byte is not a
// digit. The lowest byte that is not a digit always shows, as a borrow (below
// '0') or a carry (above '9') into its own top bit.
inline bool EightDigits(std::uint64_t w, std::uint32_t& value) {
    const std::uint64_t digits = w - 0x3030303030303030ull;
    if (((w + 0x4646464646464646ull) | digits) & HighBits)
        return false;
    value = EightDigitValues(digits);
    return true;
}

// Sixteen characters at once, one a byte (the first in the lowest byte).
__extension__ typedef unsigned __int128 TWide;

void SplitWide(TWide w, std::uint64_t (&halves)[2]) {
    halves[0] = static_cast<std::uint64_t>(w);
    halves[1] = static_cast<std::uint64_t>(w >> 64);
}

} // namespace

namespace {

using TFixedAt = TDbfRecordDecoder::TFixedAt;

#if defined(__SSE2__)
constexpr bool SixteenAtOnce = true;
#else
constexpr bool SixteenAtOnce = false; // such numbers take the general path
#endif

bool FitsSixteen(const TDbfFieldInfo& f) {
    return SixteenAtOnce && f.Length >= 1 && f.Length <= 16 && f.Offset + f.Length >= 16 &&
           f.Decimals < f.Length;
}

TFixedAt FixedAtOf(const TDbfFieldInfo& f, std::uint16_t index) {
    auto bytesBelow = [](int n) { return n >= 16 ? ~TWide{0} : (TWide{1} << (8 * n)) - 1; };
    const int d = f.Decimals;
    TFixedAt a{};
    a.PadBits = static_cast<std::uint16_t>((1u << (16 - f.Length)) - 1);
    a.PointBit = d > 0 ? static_cast<std::uint16_t>(1u << (15 - d)) : 0;
    const TWide field = ~bytesBelow(16 - f.Length);
    SplitWide(d > 0 ? bytesBelow(15 - d) & field : 0, a.Below);
    SplitWide(d > 0 ? ~bytesBelow(16 - d) : field, a.Above);
    a.End = static_cast<std::uint16_t>(f.Offset + f.Length);
    a.Index = index;
    a.Length = f.Length;
    a.Decimals = f.Decimals;
    return a;
}

// A number as dBASE writers store it, right-aligned with the field's own
// decimals ("  -1234.50"): blanks, a minus perhaps, digits, the point where
// the field puts it, digits to the end. Its digits and the power of ten are
// both exact doubles, so their quotient is the nearest double to the number,
// as from_chars gives. False for anything else, which the general path reads.
bool ParseFixedWidth(const char* record, const TFixedAt& a, double& out) {
#if defined(__SSE2__)
    // The sixteen bytes ending where the field ends (the record holds them).
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + a.End - 16));
    auto where = [&](char c) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
    };
    const unsigned inField = ~unsigned{a.PadBits} & 0xFFFFu;
    const __m128i values = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i isDigit =
        _mm_cmplt_epi8(_mm_xor_si128(values, _mm_set1_epi8(-128)), _mm_set1_epi8(10 - 128));
    const unsigned digit = static_cast<unsigned>(_mm_movemask_epi8(isDigit)) & inField;
    const unsigned blank = ((where(' ') | where('\0')) & inField) | a.PadBits;
    const unsigned minus = where('-') & inField;
    const unsigned point = where('.') & inField;
    if (point != a.PointBit || digit == 0 || (blank | digit | minus | point) != 0xFFFFu)
        return false;
    // Blanks only before the number, a minus only just before its digits.
    const unsigned first = ~blank & (blank + 1);
    if (blank != first - 1 || (minus != 0 && minus != first))
        return false;
    // The digits' values; the point taken out, those before it move up a byte.
    const __m128i kept = _mm_and_si128(values, isDigit);
    auto mask = [](const std::uint64_t(&m)[2]) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
    };
    const __m128i joined = _mm_or_si128(_mm_slli_si128(_mm_and_si128(kept, mask(a.Below)), 1),
                                        _mm_and_si128(kept, mask(a.Above)));
    const std::uint64_t halves[2] = {
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(joined)),
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(joined, 8)))};
    const std::uint64_t digits =
        std::uint64_t{EightDigitValues(halves[0])} * 100000000u + EightDigitValues(halves[1]);
    if (digits > std::uint64_t{1} << 53)
        return false;
    const double magnitude = static_cast<double>(digits) / PowersOfTen[a.Decimals];
    out = minus != 0 ? -magnitude : magnitude;
    return true;
#else
    (void)record;
    (void)a;
    (void)out;
    return false;
#endif
}

// YYYYMMDD as its number; false for anything but eight digits (a sign makes
// none either).
bool StoredDate(std::string_view s, std::uint32_t& ymd) {
    ymd = 0;
    if (s.size() < 8)
        return false;
    if constexpr (std::endian::native == std::endian::little)
        return EightDigits(Load8(s.data()), ymd);
    for (std::size_t i = 0; i < 8; ++i) {
        const unsigned d = static_cast<unsigned char>(s[i]) - unsigned{'0'};
        if (d > 9)
            return false;
        ymd = ymd * 10 + d;
    }
    return true;
}

void DecodeDate(std::string_view s, TValue& out) {
    std::uint32_t ymd = 0;
    const std::int32_t day = StoredDate(s, ymd) ? DbfDayNumber(static_cast<int>(ymd / 10000),
                                                               static_cast<int>(ymd / 100 % 100),
                                                               static_cast<int>(ymd % 100))
                                                : 0;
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

std::optional<double> DbfNumberValue(std::string_view s) {
    double d = 0;
    if (ParseFixedPoint(s, d))
        return d;
    s = DbfTrimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return d;
}

void DecodeDbfField(std::span<const std::byte> record, const TDbfFieldInfo& field,
                    const TDbfText& text, TValue& out) {
    const auto bytes = record.subspan(field.Offset, field.Length);
    switch (field.Type) {
    case 'C':
        DecodeChars(DbfChars(bytes), text, text.AsciiSame(), out);
        return;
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

TDbfRecordDecoder::TDbfRecordDecoder(const std::vector<TDbfFieldInfo>& fields, const TDbfText& text)
    : FFields(&fields), FText(&text), FAsciiSame(text.AsciiSame()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TDbfFieldInfo& f = fields[i];
        const TAt at{f.Offset, f.Length, static_cast<std::uint16_t>(i)};
        switch (f.Type) {
        case 'C':
            FChars.push_back(at);
            break;
        case 'N':
        case 'F':
            if (FitsSixteen(f))
                FFixedNumbers.push_back(FixedAtOf(f, at.Index));
            else
                FNumbers.push_back(at);
            break;
        case 'D':
            FDates.push_back(at);
            break;
        case 'L':
            if (f.Length > 0) {
                FLogicals.push_back(at);
                break;
            }
            [[fallthrough]];
        default:
            FOthers.push_back(at.Index);
            break;
        }
    }
}

std::int32_t TDbfRecordDecoder::DayOf(std::uint32_t ymd) const {
    const std::uint32_t yearMonth = ymd / 100, day = ymd % 100;
    // Slots in month order: some twenty years of months share none.
    TMonth& m = FMonths[(yearMonth / 100 * 12 + yearMonth % 100) % FMonths.size()];
    if (m.YearMonth != yearMonth) {
        const int year = static_cast<int>(yearMonth / 100),
                  month = static_cast<int>(yearMonth % 100);
        const std::int32_t first = DbfDayNumber(year, month, 1);
        m.YearMonth = yearMonth;
        m.Days = first == 0 ? 0 : static_cast<std::uint8_t>(DaysInMonth(year, month));
        m.Before = first - 1;
    }
    return day >= 1 && day <= m.Days ? m.Before + static_cast<std::int32_t>(day) : 0;
}

void TDbfRecordDecoder::DecodeAll(std::span<const std::byte> record,
                                  std::vector<TValue>& values) const {
    if (values.size() != FFields->size())
        values.resize(FFields->size());
    const char* const base = reinterpret_cast<const char*>(record.data());
    TValue* const out = values.data();
    for (const TAt& a : FChars)
        DecodeChars({base + a.Offset, a.Length}, *FText, FAsciiSame, out[a.Index]);
    for (const TFixedAt& a : FFixedNumbers) {
        double d;
        if (ParseFixedWidth(base, a, d))
            out[a.Index].SetFloat(d);
        else
            DecodeNumber({base + a.End - a.Length, a.Length}, out[a.Index]);
    }
    for (const TAt& a : FNumbers)
        DecodeNumber({base + a.Offset, a.Length}, out[a.Index]);
    for (const TAt& a : FDates) {
        std::uint32_t ymd = 0;
        const std::int32_t day = StoredDate({base + a.Offset, a.Length}, ymd) ? DayOf(ymd) : 0;
        if (day == 0)
            out[a.Index].SetNull();
        else
            out[a.Index].SetDate(day);
    }
    for (const TAt& a : FLogicals)
        DecodeLogical(base[a.Offset], out[a.Index]);
    for (const std::uint16_t i : FOthers)
        DecodeDbfField(record, (*FFields)[i], *FText, out[i]);
}

} // namespace engine::dbase
