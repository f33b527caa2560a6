#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace samples {

// A small generator of its own (not <random>, whose distributions differ
// between standard libraries) so that every build writes the same bytes.
class TSampleRandom {
public:
    explicit TSampleRandom(std::uint64_t seed) : FState(seed ? seed : 1) {}

    std::uint64_t Next() {
        // xorshift64*
        FState ^= FState >> 12;
        FState ^= FState << 25;
        FState ^= FState >> 27;
        return FState * 0x2545F4914F6CDD1DULL;
    }
    // A number from lo to hi, both included.
    int Between(int lo, int hi) {
        return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool Chance(int percent) { return Between(1, 100) <= percent; }
    std::string_view Pick(std::span<const std::string_view> items) {
        return items[Next() % items.size()];
    }

private:
    std::uint64_t FState;
};

} // namespace samples
