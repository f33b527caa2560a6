#pragma once

#include "engine/paradox/PxHeader.h"
#include "engine/paradox/PxVal.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class TCodePage;
}

namespace engine::paradox {

// What a .VAL copies from the header of its table: a file whose copies differ
// from the table's is stale to every reader.
struct TPxValTableInfo {
    std::uint8_t ChangeCount2 = 0;      // header 0x2E
    std::uint8_t Version = 0;           // header 0x39; 3 and 4 give the legacy layout
    std::uint32_t RestructureStamp = 0; // header 0x60
    std::uint16_t HiFieldId = 0;        // header 0x64
    std::uint16_t KeyFields = 0;
    std::vector<TPxFieldInfo> Fields; // names, types, sizes, stored numbers
    // Kept in the footer's name buffer as the engine does: the table's path at
    // the time of writing. Readers ignore it.
    std::string TablePath;
};

TPxValTableInfo ValTableInfoOf(const TPxHeader& header, const std::string& tablePath);

// The name of field `number` (from 1) of the other table of a constraint; the
// master side of a file names the dependents' fields.
using TPxOtherFieldName =
    std::function<std::string(const TPxRefIntegrity& constraint, std::uint16_t number)>;

// Opens the other table (its OtherTablePath) and reads the name from its
// header; "" when the table cannot be read.
std::string OtherFieldNameFromTable(const TPxRefIntegrity& constraint, std::uint16_t number);

struct TPxValImage {
    std::vector<std::byte> Bytes;
    // Per byte: the file leaves it free (stored addresses, leftovers after a
    // name's terminator, the table path), so two files written for the same
    // contents may differ there and only there.
    std::vector<bool> Free;
};

// Lays out a whole .VAL for `validity` over the table `table`. A check value
// is written from its Raw bytes when they have the field's size, else from
// Value. Throws TEngineError(DBIERR_INVALIDPARAM) saying what does not fit:
// a field number outside the table, a value or name too long, a constraint
// of no or too many fields; DBIERR_NOTSUPPORTED for constraints on a level-3
// table, whose layout has no place for them.
TPxValImage BuildVal(const TPxValidity& validity, const TPxValTableInfo& table,
                     const TCodePage& codePage,
                     const TPxOtherFieldName& otherFieldName = OtherFieldNameFromTable);

inline std::vector<std::byte>
WriteVal(const TPxValidity& validity, const TPxValTableInfo& table, const TCodePage& codePage,
         const TPxOtherFieldName& otherFieldName = OtherFieldNameFromTable) {
    return BuildVal(validity, table, codePage, otherFieldName).Bytes;
}

} // namespace engine::paradox
