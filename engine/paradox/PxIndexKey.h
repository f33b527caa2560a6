#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine::paradox {

// The fields at the start of a record that form an index key, and how they
// sort. Values are stored so that unsigned byte order is value order; a
// descending field reverses it, a case-insensitive alpha field compares its
// ASCII letters folded to upper case.
struct TPxKeySegment {
    std::uint16_t Size = 0;
    bool Descending = false;
    bool FoldCase = false;
};

// A short (S) value as records, index entries and tree entries store it:
// big-endian with the top bit flipped. `at` holds at least 2 bytes.
inline std::int32_t PxShortValue(std::span<const std::byte> at) {
    auto raw = static_cast<std::uint16_t>((static_cast<unsigned>(at[0]) << 8) |
                                          static_cast<unsigned>(at[1]));
    return static_cast<std::int32_t>(raw) - 0x8000;
}

class TPxKeyLayout {
public:
    TPxKeyLayout() = default;
    explicit TPxKeyLayout(std::vector<TPxKeySegment> segments);

    std::size_t Length() const { return FLength; }
    const std::vector<TPxKeySegment>& Segments() const { return FSegments; }

    // Compares the first `length` key bytes of a and b (both at least that
    // long): <0, 0, >0. A shorter `length` compares a leading part of the key.
    int Compare(std::span<const std::byte> a, std::span<const std::byte> b,
                std::size_t length) const;
    int Compare(std::span<const std::byte> a, std::span<const std::byte> b) const {
        return Compare(a, b, FLength);
    }

private:
    std::vector<TPxKeySegment> FSegments;
    std::size_t FLength = 0;
};

} // namespace engine::paradox
