#pragma once

#include "engine/paradox/PxHeader.h"
#include "engine/paradox/PxWriterIndex.h"
#include "engine/value/Value.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class TCodePage;
}

namespace engine {
class TFileLock;
class TJournal;
class TPagedFile;
} // namespace engine

namespace engine::paradox {

class TPxBlobWriter;
class TPxSecondaryIncremental;
class TPxSecondaryWriter;
struct TPxRecordChanges;

// Changes the records of a Paradox table in place: insert, modify, delete,
// keyed tables kept in key order across blocks (full blocks split, emptied or
// sparse ones joined and put on the free list), the .PX rebuilt from the
// blocks, blobs placed in and freed from the .MB, the header counts and the
// auto-increment value kept.
//
// Every change is one transaction: the table's write lock is taken, changes
// another process committed meanwhile are read in, the new pages are built in
// memory, the rollback journal saves what they replace, and only then are the
// files written. A failed change leaves the files and this object as they
// were. Records are numbered from 0 in chain order (key order when keyed).
//
// Values: one per field, NULL for blank. Blob fields take Text (memos, in
// UTF-8), Bytes (the data; graphic and OLE get their 8-byte prefix) or NULL;
// in Modify a Blob handle keeps what the record holds.
class TPxWriter {
public:
    // Throws TEngineError: DBIERR_NOSUCHFILE, DBIERR_CORRUPT, DBIERR_LOCKED
    // when other software's lock file says the table is in use. Secondary
    // indexes are kept with every commit (maintained ones changed entry by
    // entry, or rebuilt when that cannot be done, the others marked out of date).
    static std::unique_ptr<TPxWriter> Open(const std::string& path);
    ~TPxWriter();
    TPxWriter(const TPxWriter&) = delete;
    TPxWriter& operator=(const TPxWriter&) = delete;

    const std::string& Path() const { return FPath; }
    const TPxHeader& Header() const { return FHeader; }
    const std::vector<TPxFieldInfo>& Fields() const { return FHeader.Fields; }
    std::uint32_t RecordCount() const { return FHeader.NumRecords; }
    // The stamp (see PxCommitStamp) of the table as this writer last read or
    // committed it.
    std::vector<std::byte> CommitStamp() const;
    // Waiting for the disk on every commit (the default) is what makes a
    // change survive a power loss; without it, only a crash of the program.
    void SetSync(bool sync) { FSync = sync; }

    // Returns the new record's number. Throws TEngineError(DBIERR_CONSTRAINT,
    // "Key violation.") when a keyed table holds the key already.
    std::uint64_t Insert(const std::vector<TValue>& values);
    // Returns the record's number afterwards (a new key moves it).
    std::uint64_t Modify(std::uint64_t number, const std::vector<TValue>& values);
    void Delete(std::uint64_t number);

    // Adds a record after the last one, in a fresh block when `newBlock`:
    // for copying a table block for block. In a keyed table a key that is not
    // above the last one is inserted where it belongs instead.
    void Append(const std::vector<TValue>& values, bool newBlock);

    // The same with a record's bytes as another table of this structure holds
    // them, kept byte for byte; blob fields get `blobs[i]` (the stored bytes
    // from the other table's blob file) placed anew, or keep their leader when
    // `blobs[i]` is empty. A key out of order is inserted in its place.
    void AppendRaw(std::span<const std::byte> record,
                   const std::vector<std::vector<std::byte>>& blobs, bool newBlock);

    // Keyed tables: the record whose key fields hold these values (one per
    // key field).
    std::optional<std::uint64_t> FindKey(const std::vector<TValue>& keyValues);
    // The number of the record at `slot` of data block `block` (as a reader's
    // cursor or an index names it); nothing when the chain has no such record.
    std::optional<std::uint64_t> NumberAt(std::uint16_t block, std::uint32_t slot) const;
    std::vector<TValue> Read(std::uint64_t number);
    std::vector<std::byte> ReadRecordBytes(std::uint64_t number);

    // Groups changes into one transaction, holding the lock until Commit.
    // A change that fails inside a batch rolls the whole batch back.
    void BeginBatch();
    void CommitBatch();
    void RollbackBatch();
    bool InBatch() const { return FBatch; }

private:
    // Changes an index file (.X*) as the keyed table it is, inside its table's commit.
    friend class TPxSecondaryIncremental;

    struct TBlockInfo {
        std::uint16_t Number = 0;
        std::uint32_t Count = 0;
        std::vector<std::byte> FirstKey;
    };
    struct TPlace {
        std::size_t Chain = 0; // index in FChain
        std::uint32_t Slot = 0;
    };

    explicit TPxWriter(std::string path);
    void Load();
    // Reads outside a change refuse while a failed load is all there is.
    void CheckLoaded() const;
    void LoadChain();
    void LoadIndex();
    void Begin();
    void Commit();
    void Rollback();
    template <class F> auto Change(F&& f);
    bool Pending() const; // pages written since the last commit
    // The records of the data blocks changed since the commit, before and
    // after, each with its block; false when the pages do not show them.
    bool CollectRecordChanges(TPxRecordChanges& out) const;
    void NoteCommittedChain();

    // Blocks of the .DB, decrypted.
    std::vector<std::byte> ReadBlock(std::uint16_t number) const;
    void WriteBlock(std::uint16_t number, std::vector<std::byte> block);
    std::uint16_t AllocateBlock();
    void FreeBlock(std::uint16_t number);

    std::uint32_t Capacity() const { return FHeader.RecordsPerBlock(); }
    std::size_t KeySize() const;
    std::span<const std::byte> KeyOf(std::span<const std::byte> record) const;
    TPlace Locate(std::uint64_t number) const;
    std::uint64_t NumberOf(const TPlace& place) const;
    // Where a key belongs; `found` says whether a record holds it already.
    TPlace FindPlace(std::span<const std::byte> key, bool& found);

    std::vector<std::byte> BuildRecord(const std::vector<TValue>& values,
                                       std::span<const std::byte> old);
    void PlaceBlobs(const std::vector<TValue>& values, std::vector<std::byte>& record,
                    std::span<const std::byte> old);
    void FreeBlobs(std::span<const std::byte> record, std::span<const std::byte> keep);
    TPxBlobWriter& Blobs();

    std::uint64_t InsertRecord(std::vector<std::byte> record);
    // Appends in key order (or inserts where the key belongs).
    void AppendRecord(std::vector<std::byte> record, bool newBlock);
    TPlace InsertAt(TPlace place, std::span<const std::byte> record);
    void RemoveAt(TPlace place);
    void JoinIfSparse(std::size_t chain);
    void MoveAll(std::size_t from, std::size_t into);
    void Unlink(std::size_t chain);
    void RefreshFirstKey(std::size_t chain, const std::vector<std::byte>& block);

    void WriteHeader();
    void WriteIndex();
    // Index upkeep: a rebuild after a change of the blocks, else the counts
    // of the changed blocks patched into the tree (false when they no longer fit).
    void RebuildIndex();
    bool PatchIndex();
    void MapIndex();
    void WriteIndexBlock(std::size_t index);

    std::string FPath;
    TPxHeader FHeader;
    std::vector<std::byte> FHeaderBytes;
    const TCodePage* FCodePage = nullptr;
    std::unique_ptr<TPagedFile> FDb, FPx, FMb;
    std::unique_ptr<TPxBlobWriter> FBlobs;
    std::unique_ptr<TPxSecondaryWriter> FSecondary; // the .X*/.Y* files, when there are any
    std::vector<std::byte> FPxTemplate;
    TPxTreeImage FPxImage;
    std::uint32_t FPxKey = 0;
    std::uint8_t FPxStamp = 0;                // byte 0x2C of the .PX
    bool FPxDirty = true;                     // blocks added, removed or given a new first key
    std::map<std::uint16_t, int> FCountDelta; // records gained per data block since the commit
    // Where each data block's entry is (tree block index, entry), and each
    // tree block's entry in its parent (-1: the root).
    std::unordered_map<std::uint16_t, std::pair<std::size_t, std::uint32_t>> FLeafOf;
    std::vector<std::pair<long, std::uint32_t>> FParentOf;
    std::vector<TBlockInfo> FChain;
    // Decrypted blocks as last read or written: a reload (another process's
    // change, a rollback) forgets them.
    mutable std::unordered_map<std::uint16_t, std::vector<std::byte>> FBlockCache;
    std::vector<bool> FCommittedChain; // by block number: in the chain at the last commit
    std::string FTreePath;             // an index file's .Y* when this writer changes an .X*
    std::vector<std::uint16_t> FFree;  // the free list, head first
    std::uint16_t FFileBlocks = 0;
    std::unique_ptr<TFileLock> FLock;
    std::unique_ptr<TJournal> FJournal; // kept across this writer's commits
    bool FBatch = false;
    bool FSync = true;
    // False from the start of a load to its end: what a failed load left is
    // never used, the next change loads again.
    bool FLoaded = false;
};

} // namespace engine::paradox
