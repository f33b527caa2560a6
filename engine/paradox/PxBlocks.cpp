#include "engine/paradox/PxBlocks.h"

#include "engine/EngineError.h"
#include "engine/io/Bytes.h"
#include "engine/io/File.h"
#include "engine/paradox/PxCrypt.h"

#include <algorithm>

namespace engine::paradox {

namespace {
constexpr std::size_t BlockHeader = 6;
}

TPxBlockReader::TPxBlockReader(const TFile& file, const TPxHeader& header)
    : FFile(file), FHeaderSize(header.HeaderSize), FBlockSize(header.BlockSize),
      FRecordSize(header.RecordSize), FKey(header.EncryptionKey()) {
    const std::uint64_t data = file.Size() > FHeaderSize ? file.Size() - FHeaderSize : 0;
    const std::uint64_t blocks = (data + FBlockSize - 1) / FBlockSize;
    FPhysicalBlocks = static_cast<std::uint16_t>(std::min<std::uint64_t>(blocks, 0xFFFF));
}

const std::string& TPxBlockReader::Path() const {
    return FFile.Path();
}

TPxBlock TPxBlockReader::Read(std::uint16_t number, std::vector<std::byte>& buffer) const {
    if (number == 0 || number > FPhysicalBlocks)
        throw TEngineError(DBIERR_CORRUPT, FFile.Path() + ": block " + std::to_string(number) +
                                               " is outside the file (" +
                                               std::to_string(FPhysicalBlocks) + " blocks)");
    buffer.resize(FBlockSize);
    const std::uint64_t offset = FHeaderSize + static_cast<std::uint64_t>(number - 1) * FBlockSize;
    // The last block may be short on disk: what is missing reads as zeros.
    const std::size_t got = FFile.ReadSome(offset, buffer);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), std::byte{0});
    if (got < BlockHeader)
        throw TEngineError(DBIERR_CORRUPT, FFile.Path() + ": block " + std::to_string(number) +
                                               " is cut off by the end of the file");
    if (FKey != 0)
        TPxCrypt::DecryptBlock(buffer, FKey, number);

    TBytes b(buffer, FFile.Path());
    TPxBlock block;
    block.Number = number;
    block.Next = b.U16(0);
    block.Prev = b.U16(2);
    const std::int16_t last = b.I16(4);
    if (last >= 0) {
        if (last % FRecordSize != 0)
            throw TEngineError(DBIERR_CORRUPT, FFile.Path() + ": block " + std::to_string(number) +
                                                   " ends its records at offset " +
                                                   std::to_string(last) +
                                                   ", not a multiple of the record size " +
                                                   std::to_string(FRecordSize));
        block.Count = static_cast<std::uint32_t>(last / FRecordSize) + 1;
        if (BlockHeader + static_cast<std::size_t>(block.Count) * FRecordSize > FBlockSize)
            throw TEngineError(DBIERR_CORRUPT, FFile.Path() + ": block " + std::to_string(number) +
                                                   " claims " + std::to_string(block.Count) +
                                                   " records, more than it can hold");
        // Never hand out a record that the file does not hold.
        const std::size_t inFile = got > BlockHeader ? (got - BlockHeader) / FRecordSize : 0;
        block.Count = std::min<std::uint32_t>(block.Count, static_cast<std::uint32_t>(inFile));
    }
    block.Data = buffer;
    return block;
}

TPxChainWalk::TPxChainWalk(const TPxBlockReader& reader, const TPxHeader& header)
    : FReader(&reader), FNext(header.FirstBlock),
      FSeen(static_cast<std::size_t>(reader.PhysicalBlocks()) + 1, false) {}

void TPxChainWalk::Restart(std::uint16_t from) {
    FNext = from;
    FBlocksRead = 0;
    std::fill(FSeen.begin(), FSeen.end(), false);
}

bool TPxChainWalk::Next(std::vector<std::byte>& buffer, TPxBlock& block) {
    if (FNext == 0)
        return false;
    if (FNext < FSeen.size() && FSeen[FNext])
        throw TEngineError(DBIERR_CORRUPT, FReader->Path() + ": the block chain returns to block " +
                                               std::to_string(FNext));
    block = FReader->Read(FNext, buffer); // refuses blocks outside the file
    FSeen[FNext] = true;
    ++FBlocksRead;
    FNext = block.Next;
    return true;
}

} // namespace engine::paradox
