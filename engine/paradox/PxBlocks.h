#pragma once

#include "engine/paradox/PxHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {
class TFile;
}

namespace engine::paradox {

// A block of a file of the table layout, read and (if need be) decrypted.
struct TPxBlock {
    std::uint16_t Number = 0;
    std::uint16_t Next = 0;
    std::uint16_t Prev = 0;
    std::uint32_t Count = 0;         // records in the block
    std::span<const std::byte> Data; // the whole block, header included

    std::span<const std::byte> Record(std::uint32_t slot, std::uint16_t recordSize) const {
        return Data.subspan(6 + static_cast<std::size_t>(slot) * recordSize, recordSize);
    }
};

// Reads blocks by number from a .DB, .PX, .X* or .Y* file. Blocks are checked
// against the file (a short last block reads as zeros past the end) and their
// record count against the block size; bad ones throw TEngineError(DBIERR_CORRUPT).
class TPxBlockReader {
public:
    TPxBlockReader(const TFile& file, const TPxHeader& header);

    // Block slots the file holds, counting a partial last one.
    std::uint16_t PhysicalBlocks() const { return FPhysicalBlocks; }
    const std::string& Path() const;
    // Reads block `number` (from 1) into `buffer` (resized to the block size).
    TPxBlock Read(std::uint16_t number, std::vector<std::byte>& buffer) const;

private:
    const TFile& FFile;
    std::uint32_t FHeaderSize;
    std::uint32_t FBlockSize;
    std::uint16_t FRecordSize;
    std::uint32_t FKey;
    std::uint16_t FPhysicalBlocks;
};

// Follows the block chain from the header's first block, refusing a link out
// of the file and a block seen twice (a cycle); one bit per block slot.
class TPxChainWalk {
public:
    TPxChainWalk(const TPxBlockReader& reader, const TPxHeader& header);

    // Reads the next block of the chain into `buffer`; false after the last one.
    bool Next(std::vector<std::byte>& buffer, TPxBlock& block);
    // Continues the walk at block `from` as if nothing had been read.
    void Restart(std::uint16_t from);
    std::uint32_t BlocksRead() const { return FBlocksRead; }

private:
    const TPxBlockReader* FReader;
    std::uint16_t FNext;
    std::uint32_t FBlocksRead = 0;
    std::vector<bool> FSeen;
};

} // namespace engine::paradox
