#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::dbase {

// Kinds of a level-7 standard property.
enum class TDbfPropertyKind : std::uint8_t {
    Required = 1,
    Minimum = 2,
    Maximum = 3,
    Default = 4,
    Constraint = 6, // a table-level check expression
};

struct TDbfStdProperty {
    std::uint16_t Generation = 0;
    std::uint16_t Field = 0; // 1-based; 0 for a table-level constraint
    TDbfPropertyKind Kind = TDbfPropertyKind::Required;
    std::vector<std::byte> Value; // the field's record encoding; constraint: its text
};

// The standard properties of a level-7 header's properties structure (the
// bytes after the field terminator, up to the header length). Where several
// generations of one property exist only the highest is kept. Throws
// TEngineError(DBIERR_CORRUPT) when an entry or value lies outside the area.
std::vector<TDbfStdProperty> ParseDbfProperties(std::span<const std::byte> area,
                                                const std::string& context);

} // namespace engine::dbase
