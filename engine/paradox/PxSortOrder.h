#pragma once

#include <cstdint>
#include <string_view>

namespace engine::paradox {

// The language driver that writes `sortOrder` into byte 0x29 of its tables;
// "" for a byte no known driver writes. Level-3 tables name their driver
// (and so their code page) by this byte alone.
std::string_view DriverOfSortOrder(std::uint8_t sortOrder);

} // namespace engine::paradox
