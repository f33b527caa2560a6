#include "engine/paradox/PxTable.h"

#include "engine/EngineError.h"
#include "engine/io/Journal.h"
#include "engine/io/PathResolve.h"
#include "engine/io/TablePath.h"
#include "engine/paradox/PxBlob.h"
#include "engine/text/CodePage.h"

#include <algorithm>

namespace engine::paradox {

namespace {
constexpr std::uint32_t PageBytes = 4096;
} // namespace

std::unique_ptr<TPxTable> TPxTable::Open(const std::string& path, const TPasswordCallback&) {
    const auto found = RealTablePath(path);
    if (!found)
        throw TEngineError(DBIERR_NOSUCHFILE, path + ": no such table");
    ReplayJournal(*found); // a change cut off by a crash is undone first
    return Open(TFile(*found));
}

std::unique_ptr<TPxTable> TPxTable::Open(TFile file) {
    TPxHeader header = ReadPxHeader(file);
    if (!header.IsTable())
        throw TEngineError(DBIERR_UNKNOWNTBLTYPE,
                           file.Path() + ": a Paradox index file, not a table");
    return std::unique_ptr<TPxTable>(new TPxTable(std::move(file), std::move(header)));
}

TPxTable::TPxTable(TFile file, TPxHeader header)
    : FFile(std::move(file)), FHeader(std::move(header)), FBlocks(FFile, FHeader),
      FCodePage(&engine::TCodePage::Get(FHeader.CodePage)),
      FDecoder(FHeader.Fields, FHeader.RecordSize, *FCodePage),
      // Without a confirmed password check a protected table is only read.
      FReadOnly(FHeader.Encrypted()) {
    for (std::size_t i = 0; i < FHeader.Fields.size(); ++i)
        if (IsBlobType(FHeader.Fields[i].TypeCode))
            FBlobFields.push_back(i);
}

TPxTable::~TPxTable() = default;

std::string TPxTable::Folder() const {
    return FolderOf(FFile.Path());
}

void TPxTable::RefuseField(std::size_t field, std::size_t recordBytes) const {
    if (field >= FHeader.Fields.size())
        throw TEngineError(DBIERR_OUTOFRANGE, Path() + ": no field " + std::to_string(field + 1));
    throw TEngineError(DBIERR_INVALIDPARAM,
                       Path() + ": a record of " + std::to_string(recordBytes) + " bytes");
}

void TPxTable::PlaceBlobs(std::uint16_t block, std::uint32_t slot,
                          std::vector<TValue>& values) const {
    for (std::size_t i : FBlobFields)
        PlaceBlob(values[i], block, slot, i);
}

void TPxTable::DecodeFields(std::span<const std::byte> record, const TFieldMask& mask,
                            std::uint16_t block, std::uint32_t slot,
                            std::vector<TValue>& values) const {
    FDecoder.DecodeSome(record, mask, values);
    for (std::size_t i : FBlobFields)
        if (mask.Has(i))
            PlaceBlob(values[i], block, slot, i);
}

void TPxTable::PlaceBlob(TValue& value, std::uint16_t block, std::uint32_t slot,
                         std::size_t field) const {
    if (value.Kind() != TValueKind::Blob)
        return;
    TBlobRef ref = value.AsBlob();
    ref.Block = block;
    ref.Slot = static_cast<std::uint16_t>(slot);
    ref.Field = static_cast<std::uint16_t>(field);
    value.SetBlob(ref);
}

std::vector<std::byte> TPxTable::ReadRecord(std::uint16_t block, std::uint32_t slot) const {
    std::vector<std::byte> buffer;
    const TPxBlock b = FBlocks.Read(block, buffer);
    if (slot >= b.Count)
        throw TEngineError(DBIERR_NOTFOUND, Path() + ": block " + std::to_string(block) +
                                                " has no record " + std::to_string(slot + 1));
    const auto r = b.Record(slot, FHeader.RecordSize);
    return std::vector<std::byte>(r.begin(), r.end());
}

const TPxBlobFile& TPxTable::BlobFile() const {
    if (!FBlobFile) {
        const auto mb = FindCompanion(Path(), ".MB");
        if (!mb)
            throw TEngineError(DBIERR_NOSUCHFILE, Path() + ": the blob file (.MB) is missing");
        FBlobFile = std::make_unique<TPxBlobFile>(*mb, FHeader.EncryptionKey());
    }
    return *FBlobFile;
}

std::vector<std::byte> TPxTable::ReadBlob(const TBlobRef& ref) const {
    if (ref.Length == 0)
        return {};
    if (ref.Field >= FHeader.Fields.size() || !IsBlobType(FHeader.Fields[ref.Field].TypeCode))
        throw TEngineError(DBIERR_INVALIDPARAM, Path() + ": not a blob of this table");
    const std::uint32_t leader = FHeader.Fields[ref.Field].Size - 10u;
    std::vector<std::byte> data;
    if (ref.Pointer != 0) {
        data = BlobFile().Read(ref.Pointer, ref.Length);
    } else {
        // Short values live whole in the record's leader.
        if (ref.Length > leader)
            throw TEngineError(DBIERR_CORRUPT, Path() + ": a blob of " +
                                                   std::to_string(ref.Length) +
                                                   " bytes has no place in the blob file");
        const auto record = ReadRecord(ref.Block, ref.Slot);
        const auto begin = record.begin() + FHeader.Fields[ref.Field].Offset;
        data.assign(begin, begin + ref.Length);
    }
    return StripBlobPrefix(ref.Kind, std::move(data));
}

std::string TPxTable::ReadMemo(const TBlobRef& ref) const {
    const auto data = ReadBlob(ref);
    std::string text;
    FCodePage->AppendUtf8(text, data);
    return text;
}

const std::vector<TPxTable::TBlockStart>& TPxTable::BlockIndex() const {
    if (!FBlockIndex) {
        std::vector<TBlockStart> index;
        TPxChainWalk walk(FBlocks, FHeader);
        TPxBlock block;
        std::uint64_t records = 0;
        // A block no larger than a page is read from disk whole even for its
        // head, so such blocks are read in runs: one read for many blocks,
        // where a read per head made counting a large table cost more than
        // scanning it.
        const bool runs = FHeader.BlockSize <= PageBytes;
        while (runs ? walk.Next(block) : walk.NextHead(block)) {
            if (block.Count == 0)
                continue;
            index.push_back({block.Number, records});
            records += block.Count;
        }
        // At most 65535 blocks of fewer than 32768 records each.
        FChainRecords = static_cast<std::uint32_t>(records);
        FBlockIndex = std::move(index);
    }
    return *FBlockIndex;
}

std::optional<std::string> TPxTable::CountProblem() const {
    if (RecordCount() == FHeader.NumRecords)
        return std::nullopt;
    return Path() + ": the header counts " + std::to_string(FHeader.NumRecords) +
           " records, the blocks hold " + std::to_string(RecordCount()) +
           "; the records of the blocks are read";
}

TPxTable::TCursor::TCursor(const TPxTable& table)
    : FTable(&table), FWalk(table.FBlocks, table.FHeader) {}

bool TPxTable::TCursor::Advance() {
    try {
        return FWalk.Next(FBlock);
    } catch (...) {
        // The walk's buffer may have been refilled: the old block is gone.
        FBlock = TPxBlock{};
        FSlot = 0;
        throw;
    }
}

bool TPxTable::TCursor::NextBlock() {
    if (FStarted) {
        ++FSlot;
        ++FRecordNumber;
    }
    FStarted = true;
    while (FSlot >= FBlock.Count) {
        if (!Advance()) {
            FBlock.Count = 0;
            FSlot = 0;
            return false;
        }
        FSlot = 0;
    }
    return true;
}

bool TPxTable::TCursor::Seek(std::uint64_t number) {
    const auto& index = FTable->BlockIndex();
    if (number >= FTable->RecordCount())
        return false;
    auto it =
        std::upper_bound(index.begin(), index.end(), number,
                         [](std::uint64_t n, const TBlockStart& s) { return n < s.FirstRecord; });
    --it; // the first block starts at record 0, so `it` is past it
    // A record of the block the cursor holds is not read again: lookups that
    // land near each other cost one read per block, not per record.
    const bool held = FStarted && FBlock.Count > 0 && FBlock.Number == it->Block;
    if (!held) {
        FWalk.Restart(it->Block);
        if (!Advance())
            return false;
    }
    FSlot = static_cast<std::uint32_t>(number - it->FirstRecord);
    FRecordNumber = number;
    FStarted = true;
    return FSlot < FBlock.Count;
}

void TPxTable::TCursor::NoRecord() const {
    throw TEngineError(DBIERR_NOTFOUND, FTable->Path() + ": no current record");
}

void TPxTable::TCursor::ReadField(std::size_t field, TValue& out) const {
    FTable->DecodeField(Record(), field, FBlock.Number, FSlot, out);
}

void TPxTable::TCursor::ReadFields(const TFieldMask& mask, std::vector<TValue>& values) const {
    FTable->DecodeFields(Record(), mask, FBlock.Number, FSlot, values);
}

} // namespace engine::paradox
