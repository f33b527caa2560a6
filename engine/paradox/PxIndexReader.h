#pragma once

#include "engine/io/File.h"
#include "engine/paradox/PxBlocks.h"
#include "engine/paradox/PxHeader.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxIndexKey.h"
#include "engine/paradox/PxIndexTree.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine::paradox {

class TPxTable;

// A record of the table by place: data block and slot in it.
struct TPxRecordRef {
    std::uint16_t Block = 0;
    std::uint32_t Slot = 0;
    bool operator==(const TPxRecordRef&) const = default;
};

// Reads a table in the order of one of its indexes and searches it by key.
// The order is built on first use: from the index file when that file covers
// every record of the table, else (an out-of-date index) by sorting the
// table's records on the index key. The table must outlive the reader.
class TPxIndexReader {
public:
    // Throws TEngineError(DBIERR_CORRUPT) for an index that cannot be used.
    TPxIndexReader(const TPxTable& table, const TPxIndexInfo& index);
    ~TPxIndexReader();
    TPxIndexReader(const TPxIndexReader&) = delete;
    TPxIndexReader& operator=(const TPxIndexReader&) = delete;

    const TPxIndexInfo& Index() const { return FIndex; }
    // The index fields as they sort (the leading part of the index key).
    const TPxKeyLayout& Key() const { return FFieldsKey; }

    // The records in index order. Throws TEngineError when the table's own
    // blocks are damaged.
    const std::vector<TPxRecordRef>& Order() const;
    // Whether Order() came from the index file (false: sorted here).
    bool OrderFromIndexFile() const;

    struct TSeek {
        std::uint64_t Position = 0; // in Order(); == its size when past the end
        bool Found = false;         // the record there begins with the key sought
    };
    // The first record whose index fields are not below `key`: the encoded
    // values of the index fields, back to back, or a leading part of them.
    TSeek Seek(std::span<const std::byte> key) const;

private:
    struct TBlockCache;
    std::vector<TPxRecordRef> ChainOrder() const;
    std::optional<std::vector<TPxRecordRef>> IndexFileOrder() const;
    std::vector<TPxRecordRef> SortedOrder() const;
    std::optional<TPxRecordRef> Locate(std::span<const std::byte> xRecord,
                                       TBlockCache& cache) const;
    std::span<const std::byte> TableRecord(const TPxRecordRef& ref, TBlockCache& cache) const;
    void FieldsKeyOf(std::span<const std::byte> tableRecord, std::vector<std::byte>& out) const;

    const TPxTable& FTable;
    TPxIndexInfo FIndex;
    TPxKeyLayout FFieldsKey;  // the index fields
    TPxKeyLayout FPrimaryKey; // the table's key fields
    // The .X* file of a secondary index.
    std::optional<TFile> FXFile;
    std::optional<TPxHeader> FXHeader;
    std::unique_ptr<TPxBlockReader> FXBlocks;
    mutable std::unique_ptr<TPxIndexTree> FTree; // opened on first seek
    mutable std::optional<std::vector<TPxRecordRef>> FOrder;
    mutable bool FOrderFromFile = false;
};

} // namespace engine::paradox
