#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TValueKind : std::uint8_t {
    Null,
    Text,      // UTF-8
    Int,       // int64
    Float,     // double; money too
    Bcd,       // exact decimal as text ("-123.4500") with Scale() decimals
    Date,      // int32 day number, 1 Jan 0001 (proleptic Gregorian) = day 1
    Time,      // int32 milliseconds since midnight
    Timestamp, // double milliseconds: day number (as Date) * 86 400 000 + ms of the day
    Bool,
    Bytes, // raw bytes of a fixed-size bytes field
    Blob   // a handle; the contents are read on demand through the table
};

enum class TBlobKind : std::uint8_t { Memo, Binary, FormattedMemo, Ole, Graphic };

// Where a blob lives: enough for its table to read it later without keeping
// the record. Values short enough for the record leader are read from the
// record again (Block/Slot); longer ones from the blob file (Pointer).
struct TBlobRef {
    TBlobKind Kind = TBlobKind::Memo;
    std::uint32_t Pointer = 0; // blob-file offset | index byte, as stored; 0 = none
    std::uint32_t Length = 0;  // total length in bytes
    std::uint16_t ModNumber = 0;
    std::uint16_t Block = 0; // data block holding the record
    std::uint16_t Slot = 0;  // record index in that block
    std::uint16_t Field = 0; // 0-based field index
    bool operator==(const TBlobRef&) const = default;
};

// One field value. Scalars need no heap; Text, Bcd and Bytes keep their buffer
// when a value is reused for the next record, so a scan does not allocate.
class TValue {
public:
    TValue() = default;

    static TValue Text(std::string_view s) {
        TValue v;
        v.SetText(s);
        return v;
    }
    static TValue Int(std::int64_t i) {
        TValue v;
        v.SetInt(i);
        return v;
    }
    static TValue Float(double d) {
        TValue v;
        v.SetFloat(d);
        return v;
    }
    static TValue Bcd(std::string_view digits, int scale) {
        TValue v;
        v.SetBcd(digits, scale);
        return v;
    }
    static TValue Date(std::int32_t day) {
        TValue v;
        v.SetDate(day);
        return v;
    }
    static TValue Time(std::int32_t ms) {
        TValue v;
        v.SetTime(ms);
        return v;
    }
    static TValue Timestamp(double ms) {
        TValue v;
        v.SetTimestamp(ms);
        return v;
    }
    static TValue Bool(bool b) {
        TValue v;
        v.SetBool(b);
        return v;
    }
    static TValue Bytes(std::span<const std::byte> b) {
        TValue v;
        v.SetBytes(b);
        return v;
    }
    static TValue Blob(const TBlobRef& ref) {
        TValue v;
        v.SetBlob(ref);
        return v;
    }

    TValueKind Kind() const { return FKind; }
    bool IsNull() const { return FKind == TValueKind::Null; }

    void SetNull() { FKind = TValueKind::Null; }
    void SetText(std::string_view s) {
        FKind = TValueKind::Text;
        FText.assign(s);
    }
    // For decoders that fill the text buffer in place.
    std::string& TextBuffer() {
        FKind = TValueKind::Text;
        return FText;
    }
    void SetInt(std::int64_t i) {
        FKind = TValueKind::Int;
        FScalar.I = i;
    }
    void SetFloat(double d) {
        FKind = TValueKind::Float;
        FScalar.F = d;
    }
    void SetBcd(std::string_view digits, int scale) {
        FKind = TValueKind::Bcd;
        FText.assign(digits);
        FScalar.I = scale;
    }
    std::string& BcdBuffer(int scale) {
        FKind = TValueKind::Bcd;
        FScalar.I = scale;
        return FText;
    }
    void SetDate(std::int32_t day) {
        FKind = TValueKind::Date;
        FScalar.I = day;
    }
    void SetTime(std::int32_t ms) {
        FKind = TValueKind::Time;
        FScalar.I = ms;
    }
    void SetTimestamp(double ms) {
        FKind = TValueKind::Timestamp;
        FScalar.F = ms;
    }
    void SetBool(bool b) {
        FKind = TValueKind::Bool;
        FScalar.I = b ? 1 : 0;
    }
    // For decoders that know a field's kind once per table: `kind` with its
    // scalar, or Null where `present` is false, chosen without a branch.
    void SetIntOf(TValueKind kind, std::int64_t i, bool present) {
        FKind = present ? kind : TValueKind::Null;
        FScalar.I = i;
    }
    void SetFloatOf(TValueKind kind, double d, bool present) {
        FKind = present ? kind : TValueKind::Null;
        FScalar.F = d;
    }
    void SetBytes(std::span<const std::byte> b) {
        FKind = TValueKind::Bytes;
        FBytes.assign(b.begin(), b.end());
    }
    void SetBlob(const TBlobRef& ref) {
        FKind = TValueKind::Blob;
        FBlob = ref;
    }

    // Accessors read the value of the kind they name; on another kind they
    // return an empty/zero value rather than reinterpret bits.
    const std::string& AsText() const; // Text or Bcd digits
    std::int64_t AsInt() const;        // Int, Bool, Date, Time
    double AsFloat() const;            // Float, Timestamp (also Int)
    int Scale() const { return FKind == TValueKind::Bcd ? static_cast<int>(FScalar.I) : 0; }
    std::int32_t AsDate() const { return FKind == TValueKind::Date ? Narrow() : 0; }
    std::int32_t AsTime() const { return FKind == TValueKind::Time ? Narrow() : 0; }
    double AsTimestamp() const { return FKind == TValueKind::Timestamp ? FScalar.F : 0.0; }
    bool AsBool() const { return FKind == TValueKind::Bool && FScalar.I != 0; }
    std::span<const std::byte> AsBytes() const;
    const TBlobRef& AsBlob() const { return FBlob; }

    // Same kind and same contents. Floats compare by value (so NaN != NaN).
    bool operator==(const TValue& other) const;

    // A short readable form for tools and test messages (not for display).
    std::string ToDebugString() const;

private:
    std::int32_t Narrow() const { return static_cast<std::int32_t>(FScalar.I); }

    TValueKind FKind = TValueKind::Null;
    union {
        std::int64_t I;
        double F;
    } FScalar{0};
    TBlobRef FBlob;
    std::string FText;
    std::vector<std::byte> FBytes;
};

} // namespace engine
