#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine::paradox {

struct TPxHeader;

// One entry of the lowest level of an index tree: the first key of a block
// of the indexed file, its number and its record count.
struct TPxTreeEntry {
    std::span<const std::byte> Key;
    std::uint16_t Child = 0;
    std::uint32_t Count = 0;
};

// A whole index-tree file (.PX or .Y*): the header and the blocks, block n at
// Blocks[n - 1].
struct TPxTreeImage {
    std::vector<std::byte> Header;
    std::vector<std::vector<std::byte>> Blocks;
};

// The header of a fresh .PX for the table: its key fields, sort order, level
// and block size, the table name buffer of its level.
std::vector<std::byte> PxIndexHeaderFor(const TPxHeader& table);

// Builds the tree bottom-up over `leaves` (in key order) into the header
// `header` (a .PX or .Y* header whose record size is key + 6): full blocks,
// levels added until one root block remains, the blocks chained in key order.
// Counts, root, levels and the stamp (byte 0x2C, the indexed file's 0x2D)
// are set in the header.
TPxTreeImage BuildIndexTree(std::vector<std::byte> header, const std::vector<TPxTreeEntry>& leaves,
                            std::uint8_t stamp);

} // namespace engine::paradox
