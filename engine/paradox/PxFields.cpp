#include "engine/paradox/PxFields.h"

#include "engine/text/CodePage.h"

#include <bit>
#include <cstring>

namespace engine::paradox {

namespace {

std::uint64_t BigEndian(const std::byte* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    return v;
}

std::uint32_t LittleEndian32(const std::byte* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Integers are stored big-endian with the sign bit inverted, so that bytes
// compare in value order; 0 is NULL.
std::int64_t FlippedInt(std::uint64_t raw, int bytes) {
    const int bits = bytes * 8;
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    const std::uint64_t v = raw ^ sign;
    // Sign-extend from `bits`.
    return static_cast<std::int64_t>(v << (64 - bits)) >> (64 - bits);
}

// Doubles: non-negative ones have the top bit set, negative ones all bits inverted.
double FlippedDouble(std::uint64_t raw) {
    const std::uint64_t bits = (raw & 0x8000000000000000ull) ? raw ^ 0x8000000000000000ull : ~raw;
    return std::bit_cast<double>(bits);
}

bool AllZero(std::span<const std::byte> bytes) {
    for (std::byte b : bytes)
        if (b != std::byte{0})
            return false;
    return true;
}

TBlobKind BlobKind(std::uint8_t typeCode) {
    switch (typeCode) {
    case fldtype::Binary:
        return TBlobKind::Binary;
    case fldtype::FmtMemo:
        return TBlobKind::FormattedMemo;
    case fldtype::Ole:
        return TBlobKind::Ole;
    case fldtype::Graphic:
        return TBlobKind::Graphic;
    default:
        return TBlobKind::Memo;
    }
}

} // namespace

void DecodeBcd(std::span<const std::byte, 17> bytes, int scale, std::string& out) {
    const auto head = static_cast<std::uint8_t>(bytes[0]);
    const bool negative = (head & 0x80) == 0;
    int stored = head & 0x3F;
    if (stored > 32)
        stored = 32;
    const std::uint8_t flip = negative ? 0x0F : 0x00;
    char digits[32];
    bool junk = false;
    for (int i = 0; i < 32; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[1 + i / 2]);
        std::uint8_t nibble =
            static_cast<std::uint8_t>(((i % 2 == 0) ? byte >> 4 : byte & 0x0F) ^ flip);
        if (nibble > 9)
            junk = true;
        digits[i] = junk ? '0' : static_cast<char>('0' + nibble);
    }
    const int intDigits = 32 - stored;
    int first = 0;
    while (first < intDigits - 1 && digits[first] == '0')
        ++first;
    out.clear();
    bool zero = true;
    for (char d : digits)
        if (d != '0')
            zero = false;
    if (negative && !zero)
        out.push_back('-');
    if (intDigits == 0)
        out.push_back('0');
    else
        out.append(digits + first, static_cast<std::size_t>(intDigits - first));
    if (scale > 0) {
        out.push_back('.');
        for (int i = 0; i < scale; ++i)
            out.push_back(i < stored ? digits[intDigits + i] : '0');
    }
}

namespace {

inline void Decode(const TPxFieldInfo& field, std::span<const std::byte> bytes,
                   const TCodePage& codePage, TValue& out) {
    const std::byte* p = bytes.data();
    switch (field.TypeCode) {
    case fldtype::Alpha: {
        // The text ends at the first NUL; find it and any byte over 0x7F
        // eight bytes at a time.
        const std::size_t size = bytes.size();
        std::size_t length = 0;
        std::uint64_t high = 0;
        bool ended = false;
        while (std::endian::native == std::endian::little && length + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + length, 8);
            // The lowest flagged byte of this mask is the first NUL (little-endian load).
            const std::uint64_t zero =
                (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
            if (zero) {
                const unsigned before = static_cast<unsigned>(std::countr_zero(zero)) / 8;
                if (before)
                    high |= word & (~std::uint64_t{0} >> (64 - 8 * before));
                length += before;
                ended = true;
                break;
            }
            high |= word;
            length += 8;
        }
        while (!ended && length < size && p[length] != std::byte{0}) {
            high |= static_cast<std::uint8_t>(p[length]);
            ++length;
        }
        if (length == 0) {
            out.SetNull();
            return;
        }
        std::string& text = out.TextBuffer();
        if ((high & 0x8080808080808080ull) == 0 && codePage.AsciiSame()) {
            text.assign(reinterpret_cast<const char*>(p), length);
            return;
        }
        text.clear();
        codePage.AppendUtf8(text, bytes.first(length));
        return;
    }
    case fldtype::Short:
    case fldtype::Long:
    case fldtype::AutoInc:
    case fldtype::Date:
    case fldtype::Time: {
        const int n = static_cast<int>(bytes.size());
        const std::uint64_t raw = BigEndian(p, n);
        if (raw == 0) {
            out.SetNull();
            return;
        }
        const std::int64_t v = FlippedInt(raw, n);
        if (field.TypeCode == fldtype::Date)
            out.SetDate(static_cast<std::int32_t>(v));
        else if (field.TypeCode == fldtype::Time)
            out.SetTime(static_cast<std::int32_t>(v));
        else
            out.SetInt(v);
        return;
    }
    case fldtype::Money:
    case fldtype::Number:
    case fldtype::Timestamp: {
        const std::uint64_t raw = BigEndian(p, 8);
        if (raw == 0) {
            out.SetNull();
            return;
        }
        if (field.TypeCode == fldtype::Timestamp)
            out.SetTimestamp(FlippedDouble(raw));
        else
            out.SetFloat(FlippedDouble(raw));
        return;
    }
    case fldtype::Logical: {
        const auto raw = static_cast<std::uint8_t>(p[0]);
        if (raw == 0)
            out.SetNull();
        else
            out.SetBool((raw ^ 0x80) != 0);
        return;
    }
    case fldtype::Bcd:
        if (p[0] == std::byte{0}) {
            out.SetNull();
            return;
        }
        DecodeBcd(bytes.first<17>(), field.Decimals(), out.BcdBuffer(field.Decimals()));
        return;
    case fldtype::Bytes:
        if (AllZero(bytes))
            out.SetNull();
        else
            out.SetBytes(bytes);
        return;
    default: { // the blob types, the only ones left after the header's checks
        const std::size_t leader = bytes.size() - 10;
        TBlobRef ref;
        ref.Kind = BlobKind(field.TypeCode);
        ref.Pointer = LittleEndian32(p + leader);
        ref.Length = LittleEndian32(p + leader + 4);
        ref.ModNumber = static_cast<std::uint16_t>(static_cast<std::uint8_t>(p[leader + 8]) |
                                                   static_cast<std::uint8_t>(p[leader + 9]) << 8);
        if (ref.Length == 0)
            out.SetNull();
        else
            out.SetBlob(ref);
        return;
    }
    }
}

} // namespace

void DecodeField(const TPxFieldInfo& field, std::span<const std::byte> bytes,
                 const TCodePage& codePage, TValue& out) {
    Decode(field, bytes, codePage, out);
}

void DecodeRecord(const std::vector<TPxFieldInfo>& fields, std::span<const std::byte> record,
                  const TCodePage& codePage, std::vector<TValue>& values) {
    values.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        Decode(fields[i], record.subspan(fields[i].Offset, fields[i].Size), codePage, values[i]);
}

} // namespace engine::paradox
