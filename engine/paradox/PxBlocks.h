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
    std::uint32_t BlockSize() const { return FBlockSize; }
    // Reads block `number` (from 1) into `buffer` (resized to the block size).
    TPxBlock Read(std::uint16_t number, std::vector<std::byte>& buffer) const;
    // Reads up to `count` consecutive blocks from `first` in one read into
    // `buffer` (resized to whole blocks), decrypted; returns how many blocks
    // it holds, never past the file's block slots. Each is then checked by
    // Parse.
    std::uint16_t ReadRun(std::uint16_t first, std::uint16_t count, std::vector<std::byte>& buffer,
                          std::size_t& got) const;
    // Checks block `number` whose bytes (the block size, decrypted) are
    // `data`, of which `got` came from the file.
    TPxBlock Parse(std::uint16_t number, std::span<const std::byte> data, std::size_t got) const;
    // Only the links and the record count of block `number`, checked as Read
    // checks them; Data stays empty. Counting a chain this way reads a few
    // bytes a block, not the records.
    TPxBlock ReadHead(std::uint16_t number) const;

private:
    void CheckNumber(std::uint16_t number) const;
    // The header part of Parse: `head` holds the block's first bytes.
    TPxBlock ParseHead(std::uint16_t number, std::span<const std::byte> head,
                       std::size_t got) const;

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
    // The same into a buffer of the walk's own, which it fills with a run of
    // blocks at once when the chain goes on to the block after the last one
    // (the usual layout): one read for many blocks. `block` stays valid until
    // the next call.
    bool Next(TPxBlock& block);
    // The next block's links and count only (ReadHead), for counting.
    bool NextHead(TPxBlock& block);
    // Continues the walk at block `from` as if nothing had been read; the
    // blocks read ahead are dropped, so a block is never older than the walk's
    // last move.
    void Restart(std::uint16_t from);
    std::uint32_t BlocksRead() const { return FBlocksRead; }
    // Bytes of the run buffer (0 until the first run).
    std::size_t BufferBytes() const { return FRun.capacity(); }

private:
    void RefuseCycle() const;
    void Visit(std::uint16_t number);

    const TPxBlockReader* FReader;
    std::uint16_t FNext;
    std::uint32_t FBlocksRead = 0;
    std::vector<bool> FSeen;
    std::vector<std::byte> FRun; // blocks FRunFirst .. FRunFirst + FRunCount - 1
    std::uint16_t FRunFirst = 0;
    std::uint16_t FRunCount = 0;
    std::size_t FRunGot = 0;      // bytes of the run that came from the file
    std::uint16_t FLastBlock = 0; // the block the walk handed out last
};

} // namespace engine::paradox
