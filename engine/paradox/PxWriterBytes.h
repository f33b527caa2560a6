#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace engine::paradox {

// Little-endian stores into header and block images the writer builds.
inline void PutLe(std::span<std::byte> b, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}
inline void PutU8(std::span<std::byte> b, std::size_t at, std::uint8_t v) {
    b[at] = static_cast<std::byte>(v);
}
inline void PutU16(std::span<std::byte> b, std::size_t at, std::uint16_t v) {
    PutLe(b, at, v, 2);
}
inline void PutU32(std::span<std::byte> b, std::size_t at, std::uint32_t v) {
    PutLe(b, at, v, 4);
}
inline std::uint16_t GetU16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned>(b[at]) |
                                      static_cast<unsigned>(b[at + 1]) << 8);
}
inline std::uint32_t GetU32(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Offsets in the header shared by .DB, .PX, .X* and .Y* files.
namespace hdr {
constexpr std::size_t RecordSize = 0x00, HeaderSize = 0x02, FileType = 0x04, BlockCode = 0x05,
                      NumRecords = 0x06, UsedBlocks = 0x0A, FileBlocks = 0x0C, FirstBlock = 0x0E,
                      LastBlock = 0x10, ChangeCounter = 0x12, IndexRoot = 0x1E, IndexLevels = 0x20,
                      NumFields = 0x21, NumKeyFields = 0x23, Encryption1 = 0x25, SortOrder = 0x29,
                      IndexStamp = 0x2C, ChangeCount1 = 0x2D, ChangeCount2 = 0x2E, Version = 0x39,
                      MaxBlocks = 0x3A, Rights = 0x3E, AutoInc = 0x49, FirstFree = 0x4D,
                      RealHeaderSize = 0x51, Flags56 = 0x56;
}

} // namespace engine::paradox
