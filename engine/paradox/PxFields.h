#pragma once

#include "engine/Value.h"
#include "engine/paradox/PxHeader.h"

#include <cstddef>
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

} // namespace engine::paradox
