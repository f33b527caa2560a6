#pragma once

#include "engine/driver/FieldMask.h"
#include "engine/io/File.h"
#include "engine/paradox/PxBlocks.h"
#include "engine/paradox/PxFields.h"
#include "engine/paradox/PxHeader.h"
#include "engine/value/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {
class TCodePage;
}

namespace engine::paradox {

class TPxBlobFile;

// Asked for the password of a protected table; nothing = the user gave none.
using TPasswordCallback = std::function<std::optional<std::string>(const std::string& tablePath)>;

// A Paradox table (.DB) opened for reading: header and fields parsed once,
// records read a block at a time along the block chain, blobs read from the
// .MB on demand.
class TPxTable {
public:
    // Opens `path` (resolved case-insensitively when it does not exist as
    // written). Throws TEngineError: DBIERR_NOSUCHFILE, DBIERR_OPENFAILED,
    // DBIERR_UNKNOWNTBLTYPE (not a .DB), DBIERR_CORRUPT, DBIERR_NOTSUPPORTED.
    // Encrypted tables are decrypted with the key their header holds. The
    // password routine of the header cannot be confirmed on a real table, so
    // a protected table opens read-only without asking: `password` is kept
    // for that check and is not called.
    static std::unique_ptr<TPxTable> Open(const std::string& path,
                                          const TPasswordCallback& password = nullptr);
    // The same from the table file, found and opened by the caller, which
    // has dealt with its journal.
    static std::unique_ptr<TPxTable> Open(TFile file);
    ~TPxTable();
    TPxTable(const TPxTable&) = delete;
    TPxTable& operator=(const TPxTable&) = delete;

    const std::string& Path() const { return FFile.Path(); } // as found on disk
    std::string Folder() const;
    const TPxHeader& Header() const { return FHeader; }
    const std::vector<TPxFieldInfo>& Fields() const { return FHeader.Fields; }
    // The records the block chain holds. The header's count (NumRecords) is
    // a copy that a crash or other software can leave wrong; the chain is
    // what every reader walks, so it decides. Counted on first use from the
    // block headers; throws TEngineError(DBIERR_CORRUPT) for a chain that
    // leaves the file or loops.
    std::uint32_t RecordCount() const {
        if (!FBlockIndex) // counted once; every positioned read asks
            BlockIndex();
        return FChainRecords;
    }
    // Says what is wrong when the header counts other records than the chain
    // holds; nothing when they agree.
    std::optional<std::string> CountProblem() const;
    const TCodePage& CodePage() const { return *FCodePage; }
    bool Protected() const { return FHeader.Encrypted(); }
    bool ReadOnly() const { return FReadOnly; }
    const TFile& File() const { return FFile; }
    const TPxBlockReader& Blocks() const { return FBlocks; }

    // A forward cursor along the block chain. It holds a run of blocks read
    // at once; the table must outlive it.
    class TCursor {
    public:
        explicit TCursor(const TPxTable& table);
        // Moves to the next record; false after the last one.
        bool Next() {
            if (FStarted && FSlot + 1 < FBlock.Count) {
                ++FSlot;
                ++FRecordNumber;
                return true;
            }
            return NextBlock();
        }
        // Moves to record `number` (0-based, chain order); false past the end.
        // Within the block the cursor holds, nothing is read.
        bool Seek(std::uint64_t number);
        std::span<const std::byte> Record() const { // raw bytes, decrypted
            if (FSlot >= FBlock.Count)
                NoRecord();
            return FBlock.Record(FSlot, FTable->FHeader.RecordSize);
        }
        void ReadField(std::size_t field, TValue& out) const;
        // One value per field. Inline: a scan calls it for every record.
        void ReadRecord(std::vector<TValue>& values) const {
            FTable->DecodeRecord(Record(), FBlock.Number, FSlot, values);
        }
        // Only the fields in `mask`; the other values are left as they were.
        void ReadFields(const TFieldMask& mask, std::vector<TValue>& values) const;
        std::uint16_t Block() const { return FBlock.Number; }
        std::uint32_t Slot() const { return FSlot; }
        std::uint64_t RecordNumber() const { return FRecordNumber; }
        // Bytes of block buffer the cursor holds.
        std::size_t BufferBytes() const { return FWalk.BufferBytes(); }

    private:
        bool NextBlock();
        bool Advance(); // the walk's next block into FBlock
        [[noreturn]] void NoRecord() const;

        const TPxTable* FTable;
        TPxChainWalk FWalk;
        TPxBlock FBlock;
        std::uint32_t FSlot = 0;
        std::uint64_t FRecordNumber = 0;
        bool FStarted = false;
    };
    TCursor Scan() const { return TCursor(*this); }

    // Decodes field `field` (0-based) of raw record bytes; block/slot place the
    // record for blob handles. Inline: SQL reads a column at a time.
    void DecodeField(std::span<const std::byte> record, std::size_t field, std::uint16_t block,
                     std::uint32_t slot, TValue& out) const {
        if (field >= FHeader.Fields.size() || record.size() < FHeader.RecordSize)
            RefuseField(field, record.size());
        FDecoder.DecodeOne(record, field, out);
        if (!FBlobFields.empty())
            PlaceBlob(out, block, slot, field);
    }
    // Decodes every field of raw record bytes into `values` (one per field).
    // Inline: a scan calls it for every record.
    void DecodeRecord(std::span<const std::byte> record, std::uint16_t block, std::uint32_t slot,
                      std::vector<TValue>& values) const {
        FDecoder.DecodeAll(record, values);
        if (!FBlobFields.empty())
            PlaceBlobs(block, slot, values);
    }
    // Only the fields in `mask`; the other values are left as they were.
    void DecodeFields(std::span<const std::byte> record, const TFieldMask& mask,
                      std::uint16_t block, std::uint32_t slot, std::vector<TValue>& values) const;
    // Raw bytes of the record at block/slot.
    std::vector<std::byte> ReadRecord(std::uint16_t block, std::uint32_t slot) const;

    // The stored bytes of a blob; for graphic and OLE fields without their
    // 8-byte prefix. Throws TEngineError when the .MB is missing or damaged.
    std::vector<std::byte> ReadBlob(const TBlobRef& ref) const;
    // A memo's text in UTF-8.
    std::string ReadMemo(const TBlobRef& ref) const;

private:
    TPxTable(TFile file, TPxHeader header);
    const TPxBlobFile& BlobFile() const;
    [[noreturn]] void RefuseField(std::size_t field, std::size_t recordBytes) const;
    // Gives a blob handle the place of its record.
    void PlaceBlob(TValue& value, std::uint16_t block, std::uint32_t slot, std::size_t field) const;
    void PlaceBlobs(std::uint16_t block, std::uint32_t slot, std::vector<TValue>& values) const;
    struct TBlockStart {
        std::uint16_t Block;
        std::uint64_t FirstRecord;
    };
    const std::vector<TBlockStart>& BlockIndex() const;

    TFile FFile;
    TPxHeader FHeader;
    TPxBlockReader FBlocks;
    const TCodePage* FCodePage;
    TPxRecordDecoder FDecoder;
    bool FReadOnly = false;
    std::vector<std::size_t> FBlobFields;
    mutable std::unique_ptr<TPxBlobFile> FBlobFile;
    mutable std::optional<std::vector<TBlockStart>> FBlockIndex;
    mutable std::uint32_t FChainRecords = 0;
};

} // namespace engine::paradox
