#include "engine/dbase/DbfProperties.h"

#include "engine/io/Bytes.h"

#include <algorithm>

namespace engine::dbase {

namespace {

constexpr std::size_t HeaderSize = 16;
constexpr std::size_t StdEntrySize = 15;

bool KnownKind(std::uint8_t kind) {
    return (kind >= 1 && kind <= 4) || kind == 6;
}

} // namespace

std::vector<TDbfStdProperty> ParseDbfProperties(std::span<const std::byte> area,
                                                const std::string& context) {
    std::vector<TDbfStdProperty> result;
    if (area.size() < HeaderSize)
        return result; // a header without properties
    const TBytes b(area, context + " (field properties)");
    const std::uint16_t count = b.U16(0);
    const std::uint16_t start = b.U16(2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = start + i * StdEntrySize;
        b.Need(at, StdEntrySize);
        TDbfStdProperty p;
        p.Generation = b.U16(at);
        p.Field = b.U16(at + 2);
        const std::uint8_t kind = b.U8(at + 4);
        if (!KnownKind(kind))
            continue; // a property the engine's records have no place for
        p.Kind = static_cast<TDbfPropertyKind>(kind);
        const std::uint16_t offset = b.U16(at + 11);
        const std::uint16_t size = b.U16(at + 13);
        if (p.Kind != TDbfPropertyKind::Required) {
            auto value = b.Sub(offset, size);
            p.Value.assign(value.begin(), value.end());
            if (p.Kind == TDbfPropertyKind::Constraint)
                while (!p.Value.empty() && p.Value.back() == std::byte{0})
                    p.Value.pop_back();
        }
        auto same = std::find_if(result.begin(), result.end(), [&](const TDbfStdProperty& q) {
            return q.Field == p.Field && q.Kind == p.Kind;
        });
        if (same == result.end())
            result.push_back(std::move(p));
        else if (p.Generation >= same->Generation)
            *same = std::move(p);
    }
    return result;
}

} // namespace engine::dbase
