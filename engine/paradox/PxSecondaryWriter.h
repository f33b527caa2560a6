#pragma once

#include "engine/paradox/PxHeader.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxSecondaryWriterImage.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class TFileLock;
class TPagedFile;
} // namespace engine

namespace engine::paradox {

class TPxTable;

// A change of a table's companion files made outside the writer: the
// table's write lock held, a journal a crash left replayed, the table read.
struct TPxLockedTable {
    std::string Path; // as found on disk
    std::unique_ptr<TFileLock> Lock;
    std::unique_ptr<TPxTable> Table;
    TPxLockedTable();
    TPxLockedTable(TPxLockedTable&&) noexcept;
    ~TPxLockedTable();
};
TPxLockedTable LockTableForChange(const std::string& tablePath);

// The .X*/.Y* files of a table, matched case-insensitively in its folder
// ("T.X02", "t.xg0"), in name order.
std::vector<std::string> SecondaryIndexFiles(const std::string& tablePath);

// The secondary indexes of a table while it is changed. After every change
// the maintained ones follow the records (entry by entry, or built again)
// and the non-maintained ones are marked out of date (the .X* header's
// change count moved past the stamp its .Y* holds, which is how the engine
// tells an index that no longer fits its table). Nothing reaches the disk here: the new
// bytes wait in Files() for the caller's journaled commit, so the indexes
// change together with the data or not at all.
class TPxSecondaryWriter {
public:
    // Reads the headers of the table's index files. One that is damaged or
    // does not fit the table is kept aside: Update refuses every change while
    // it is maintained, since it cannot be kept (its fields are unknown).
    TPxSecondaryWriter(std::string tablePath, const TPxHeader& table);
    ~TPxSecondaryWriter();
    TPxSecondaryWriter(const TPxSecondaryWriter&) = delete;
    TPxSecondaryWriter& operator=(const TPxSecondaryWriter&) = delete;

    bool Empty() const { return FIndexes.empty(); }
    std::vector<TPxIndexInfo> Indexes() const;

    // Brings the indexes to the records of `table` (its header as it will be
    // committed). With `changes` (the records the change touched) the
    // maintained indexes that sort by their bytes move only those entries;
    // the others, and any index found out of step, are built anew. Throws
    // TEngineError(DBIERR_CONSTRAINT, "Key violation.") when a unique index would hold a value
    // twice, TEngineError(DBIERR_CORRUPT) naming the index when a maintained
    // one cannot be kept; then nothing is pending.
    void Update(const TPxHeader& table, const TPxRecordSource& records,
                const TPxRecordChanges* changes = nullptr);
    // A new index over the records; its files are created at the commit.
    // Kind decides the name: .Xnn for a single field (nn its number in
    // hexadecimal), else the next free .XGn. Returns the .X* path.
    std::string Add(const TPxHeader& table, const TPxIndexInfo& index,
                    const TPxRecordSource& records);

    // The files with pending bytes, for the journal.
    std::vector<TPagedFile*> Files();
    // Forgets what is pending (a change that failed).
    void Discard();

private:
    struct TEntry;
    void Write(TEntry& e, const TPxSecondaryImage& image);
    bool Step(TEntry& e, const TPxHeader& table, const TPxRecordChanges& changes);
    void Rebuild(TEntry& e, const TPxHeader& table, const TPxRecordSource& records);
    void MarkOutOfDate(TEntry& e);

    std::string FTablePath;
    std::vector<std::unique_ptr<TEntry>> FIndexes;
};

// Creates an index on an existing table as one journaled change under the
// table's write lock. Returns the .X* path.
std::string CreateSecondaryIndex(const std::string& tablePath, const TPxIndexInfo& index);

} // namespace engine::paradox
