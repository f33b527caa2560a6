#pragma once

#include "engine/io/File.h"
#include "engine/paradox/PxBlocks.h"
#include "engine/paradox/PxHeader.h"
#include "engine/paradox/PxIndexKey.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine::paradox {

// The first record of a block whose key is not below `sought` (compared over
// `length` bytes); block.Count when there is none. The records are in key order.
std::uint32_t PxLowerBound(const TPxBlock& block, std::uint16_t recordSize, const TPxKeyLayout& key,
                           std::span<const std::byte> sought, std::size_t length);

// The B-tree of a .PX or .Y* file over the records of the file it indexes
// (.DB or .X*), whose records begin with the key. Level-1 entries point at
// data blocks, higher ones at tree blocks; each carries the record count
// below it, which gives a record's position in key order.
class TPxIndexTree {
public:
    // Opens the tree file. `data` reads the indexed file, which holds
    // `dataRecords` records of `dataRecordSize` bytes; it must outlive the
    // tree. Throws TEngineError when the tree's header does not fit `key`.
    TPxIndexTree(const std::string& treePath, const TPxBlockReader& data,
                 std::uint16_t dataRecordSize, std::uint32_t dataRecords, TPxKeyLayout key);
    TPxIndexTree(const TPxIndexTree&) = delete; // the block reader points at the file
    TPxIndexTree& operator=(const TPxIndexTree&) = delete;

    const TPxHeader& Header() const { return FHeader; }
    const TPxKeyLayout& Key() const { return FKey; }

    struct TPosition {
        std::uint64_t Number = 0; // 0-based position in key order
        std::uint16_t Block = 0;  // data block and slot of that record; 0 when past the end
        std::uint32_t Slot = 0;
        bool Found = false; // that record's key begins with the key sought
    };
    // The first record whose key is not below `key`; `key` may be a leading
    // part of the whole key (its length decides how much is compared).
    // Throws TEngineError(DBIERR_CORRUPT) when the tree contradicts the data.
    TPosition Seek(std::span<const std::byte> key) const;

private:
    struct TEntry {
        std::span<const std::byte> Key;
        std::uint16_t Child;
        std::uint32_t Count;
    };
    TEntry Entry(const TPxBlock& block, std::uint32_t i) const;
    [[noreturn]] void Corrupt(const std::string& what) const;

    TFile FFile;
    TPxHeader FHeader;
    TPxBlockReader FBlocks;
    const TPxBlockReader& FData;
    std::uint16_t FDataRecordSize;
    std::uint32_t FDataRecords;
    TPxKeyLayout FKey;
};

} // namespace engine::paradox
