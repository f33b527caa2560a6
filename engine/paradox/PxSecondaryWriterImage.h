#pragma once

#include "engine/paradox/PxHeader.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxWriterIndex.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace engine {
class TPagedFile;
}

namespace engine::paradox {

class TPxTable;

// The records of a table in chain order, each with the block and slot that
// hold it: a source calls the visitor once per record.
using TPxRecordVisitor =
    std::function<void(std::span<const std::byte> record, std::uint16_t block, std::uint32_t slot)>;
using TPxRecordSource = std::function<void(const TPxRecordVisitor& visit)>;

// The records of a table being changed: its .DB as the writer holds it
// (pending pages included) and the header that goes with it. Throws
// TEngineError(DBIERR_CORRUPT) for a chain that leaves the file or loops.
TPxRecordSource PagedTableRecords(const TPagedFile& db, const TPxHeader& header);
// The records of a table opened for reading.
TPxRecordSource TableRecords(const TPxTable& table);

// The records of the table blocks one change touched, as they were at the
// last commit (Left) and as they are now (Joined), each with its block.
struct TPxRecordChanges {
    struct TRecord {
        std::vector<std::byte> Bytes;
        std::uint16_t Block = 0;
    };
    std::vector<TRecord> Left, Joined;
};

// What a rebuilt index keeps of the files it replaces.
struct TPxSecondaryPrevious {
    std::string XTableName;             // the name buffer of the .X* header
    std::string YTableName;             // and of the .Y* header
    std::uint8_t XChangeCount1 = 1;     // bumped, and copied into the .Y* as its stamp
    std::uint8_t XChangeCount2 = 1;     // kept
    std::uint32_t RestructureStamp = 0; // kept; 0 = now
};

// The two files of a secondary index: the .X* (a table of one record per
// table record, in index order) and its tree, the .Y*.
struct TPxSecondaryImage {
    std::vector<std::byte> XHeader;
    std::vector<std::vector<std::byte>> XBlocks; // block n at [n - 1]
    TPxTreeImage Y;
};

// Checks that `index` can be an index of `table` and says why not:
// TEngineError(DBIERR_INVALIDPARAM) for fields outside the table, blob
// fields, a field twice, a single-field
// kind with composite options, unique or descending below level 7;
// DBIERR_NOTSUPPORTED for a maintained index on an unkeyed table, an
// encrypted table, a table below level 4.
void CheckSecondaryIndex(const TPxHeader& table, const TPxIndexInfo& index);

// Builds both files of `index` over the records. A unique index whose
// records repeat a value throws TEngineError(DBIERR_CONSTRAINT, "Key violation.").
TPxSecondaryImage BuildSecondaryImage(const TPxHeader& table, const TPxIndexInfo& index,
                                      const TPxRecordSource& records,
                                      const TPxSecondaryPrevious& previous);

// The .X* record of a table record into `out` (the .X* record size):
// the index fields, then the key fields and the block (maintained), or the
// record's number from 1, its block and offset. The key is copied whole, so
// an index field that is also a key field is in the entry twice.
void PutSecondaryEntry(const TPxHeader& table, const TPxIndexInfo& index,
                       std::span<const std::byte> record, std::uint16_t block, std::uint32_t slot,
                       std::uint32_t number, std::span<std::byte> out);

// The file bytes of an image (header, then the blocks).
std::vector<std::byte> XFileBytes(const TPxSecondaryImage& image);
std::vector<std::byte> YFileBytes(const TPxSecondaryImage& image);

} // namespace engine::paradox
