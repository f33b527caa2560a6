#include "engine/paradox/PxCrypt.h"
#include "engine/paradox/PxSecondaryWriterImage.h"
#include "engine/paradox/PxWriter.h"
#include "engine/paradox/PxWriterBlock.h"
#include "engine/paradox/PxWriterFile.h"

namespace engine::paradox {

void TPxWriter::NoteCommittedChain() {
    FCommittedChain.assign(std::size_t{FFileBlocks} + 1u, false);
    for (const TBlockInfo& b : FChain)
        FCommittedChain[b.Number] = true;
}

bool TPxWriter::CollectRecordChanges(TPxRecordChanges& out) const {
    const std::uint16_t rs = FHeader.RecordSize;
    const std::uint32_t blockSize = FHeader.BlockSize;
    std::vector<bool> now(std::size_t{FFileBlocks} + 1u, false);
    for (const TBlockInfo& b : FChain)
        now[b.Number] = true;
    auto take = [&](const std::vector<std::byte>& block, std::uint16_t n,
                    std::vector<TPxRecordChanges::TRecord>& into) {
        const std::uint32_t count = BlockCount(block, rs);
        if (count > Capacity())
            return false;
        for (std::uint32_t slot = 0; slot < count; ++slot) {
            const auto r = std::span(block).subspan(6 + std::size_t{slot} * rs, rs);
            into.push_back({std::vector<std::byte>(r.begin(), r.end()), n});
        }
        return true;
    };
    for (const auto& [offset, page] : FDb->Pages()) {
        if (offset < FHeader.HeaderSize)
            continue; // the header
        const std::uint64_t at = offset - FHeader.HeaderSize;
        if (at % blockSize != 0 || page.size() != blockSize || at / blockSize >= 0xFFFF)
            return false;
        const auto n = static_cast<std::uint16_t>(at / blockSize + 1);
        if (n < FCommittedChain.size() && FCommittedChain[n]) {
            auto old = FDb->ReadCommitted(offset, blockSize);
            if (old.size() != blockSize)
                return false;
            if (const std::uint32_t key = FHeader.EncryptionKey(); key != 0)
                TPxCrypt::DecryptBlock(old, key, n);
            if (!take(old, n, out.Left))
                return false;
        }
        if (n < now.size() && now[n] && !take(ReadBlock(n), n, out.Joined))
            return false;
    }
    return true;
}

} // namespace engine::paradox
