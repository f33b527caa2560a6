// The map file reader: see MapFileRoundTrip.h for what it must hold to.
#include "MapFileRoundTrip.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fuzzmap::MapFileRoundTrips(std::span(reinterpret_cast<const std::byte*>(data), size)))
        __builtin_trap();
    return 0;
}
