#pragma once

#include "engine/driver/FieldMask.h"
#include "engine/paradox/PxHeader.h"
#include "engine/value/Value.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {
class TCodePage;
}

namespace engine::paradox {

// Decodes one field from its bytes in a record (exactly field.Size bytes).
// Blob fields give a handle whose Block/Slot/Field the caller fills in.
// All-zero bytes are NULL for every type.
void DecodeField(const TPxFieldInfo& field, std::span<const std::byte> bytes,
                 const TCodePage& codePage, TValue& out);

// Decodes every field of a record (header.RecordSize bytes) into `values`,
// which keep their buffers from the last record.
void DecodeRecord(const std::vector<TPxFieldInfo>& fields, std::span<const std::byte> record,
                  const TCodePage& codePage, std::vector<TValue>& values);

// The exact decimal text of a BCD value ("-123.4500") with `scale` decimals;
// digits the writer left as junk nibbles (> 9) read as zeros.
void DecodeBcd(std::span<const std::byte, 17> bytes, int scale, std::string& out);

// The decoding of a table's records worked out once from its fields, so that
// a scan decodes a record in one pass without looking at the field list.
class TPxRecordDecoder {
public:
    // Throws TEngineError(DBIERR_CORRUPT) when a field lies outside records
    // of `recordSize` bytes.
    TPxRecordDecoder(const std::vector<TPxFieldInfo>& fields, std::size_t recordSize,
                     const TCodePage& codePage);

    std::size_t FieldCount() const { return FSteps.size(); }
    std::size_t RecordSize() const { return FRecordSize; }
    // `record` holds at least RecordSize() bytes (checked); `values` get one
    // value per field.
    void DecodeAll(std::span<const std::byte> record, std::vector<TValue>& values) const;
    // Only the fields in `mask`; the other values are left as they were.
    void DecodeSome(std::span<const std::byte> record, const TFieldMask& mask,
                    std::vector<TValue>& values) const;
    // Field `field` (0-based, checked).
    void DecodeOne(std::span<const std::byte> record, std::size_t field, TValue& out) const;

private:
    enum class TOp : std::uint8_t {
        Alpha,
        Short,
        Long,
        Date,
        Time,
        Float,
        Timestamp,
        Logical,
        Bcd,
        Bytes,
        Blob
    };
    struct TStep {
        std::uint16_t Offset = 0;
        std::uint16_t Size = 0;
        TOp Op = TOp::Bytes;
        std::uint8_t Extra = 0; // BCD: decimals; blob: TBlobKind; alpha: how its end is found
    };
    // How a field of `size` bytes at `offset` is decoded; a size its type
    // cannot have reads as bytes.
    static TStep StepFor(const TPxFieldInfo& field, std::uint16_t offset, std::uint16_t size);
    // Decodes the field of `step` whose bytes start at `at`.
    static void Run(const TStep& step, const std::byte* at, const TCodePage& codePage, TValue& out);

    friend void DecodeField(const TPxFieldInfo&, std::span<const std::byte>, const TCodePage&,
                            TValue&);
    void Check(std::span<const std::byte> record) const;
    void Plan(std::size_t index);

    // DecodeAll's plan: the fields grouped by how their bytes decode, so that
    // a record runs a few tight loops instead of a switch per field.
    struct TFixed {
        std::uint16_t Offset;
        TValueKind Kind;  // what a non-NULL value is
        std::uint32_t At; // of the value, in bytes into the values: no multiply per field
    };
    struct TAlphaAt {
        std::uint16_t Offset;
        std::uint16_t Size;
        std::uint8_t Window; // how the text's end is found
        std::uint32_t At;    // as TFixed::At
    };
    std::vector<TAlphaAt> FAlphas;
    std::vector<TFixed> FShorts, FLongs, FDoubles, FLogicals;
    std::vector<std::uint16_t> FOthers; // into FSteps: decoded by Run

    std::vector<TStep> FSteps;
    const TCodePage* FCodePage;
    std::size_t FRecordSize;
};

} // namespace engine::paradox
