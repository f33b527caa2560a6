#pragma once

#include "engine/dbase/DbfHeader.h"
#include "engine/dbase/DbfMdxWriter.h"
#include "engine/dbase/DbfProperties.h"
#include "engine/value/Value.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {
class TFileLock;
class TPagedFile;
} // namespace engine

namespace engine::dbase {

class TDbfMemoWriter;

// Changes a dBASE table in place: records are added, changed, marked deleted
// or recalled; the .DBT and every tag of the production .MDX follow. Changes
// gather in memory and Commit() writes them as one: the old bytes go to the
// table's rollback journal first, so a crash leaves the old table or the new
// one. The table's write lock is held from construction to destruction.
class TDbfWriter {
public:
    // Takes the lock, undoes an unfinished change a crash left, reads the
    // structure. Throws TEngineError: DBIERR_NOSUCHFILE, DBIERR_READONLY,
    // DBIERR_LOCKED, DBIERR_CORRUPT; DBIERR_NOTSUPPORTED for a table whose
    // index this writer cannot keep valid (a tag on an expression, a
    // production index flagged but missing).
    explicit TDbfWriter(const std::string& path);
    ~TDbfWriter(); // what was not committed is dropped
    TDbfWriter(const TDbfWriter&) = delete;
    TDbfWriter& operator=(const TDbfWriter&) = delete;

    const std::string& Path() const { return FPath; }
    const TDbfHeader& Header() const { return FHeader; }
    const std::vector<TDbfTagDef>& Tags() const { return FTags; }
    // Records in the table, deleted ones included, pending ones too.
    std::uint32_t RecordCount() const { return FCount; }
    bool Deleted(std::uint32_t record) const;

    // One value per field. Memo fields take Text (M) or Bytes (B, G), NULL
    // for none, or the blob handle read from this table to keep a memo as it
    // is. An empty `+` field gets the next number. Level-7 defaults fill NULL
    // fields of a new record; required, minimum and maximum are checked.
    // Throws TEngineError: DBIERR_INVALIDPARAM for a value that does not fit,
    // DBIERR_CONSTRAINT for one the table's properties refuse.
    std::uint32_t Insert(const std::vector<TValue>& values); // its record number
    // A record as another table of this structure stores it, kept byte for
    // byte (numbers, text and dates as written there, not as this writer
    // would write them); live, its memos placed anew from `memos` (one value
    // per field, read for memo fields only: Bytes or NULL), the next
    // autoincrement number raised past its own. No property is checked.
    std::uint32_t InsertStored(std::span<const std::byte> record, const std::vector<TValue>& memos);
    void Modify(std::uint32_t record, const std::vector<TValue>& values);
    // Marks a record deleted (dBASE keeps it until a pack) or live again.
    void Delete(std::uint32_t record);
    void Undelete(std::uint32_t record);

    // Writes every pending change through the journal. `sync` waits for the
    // device (tests of many small changes may skip it).
    void Commit(bool sync = true);
    void Rollback();

    // Every record's bytes, pending changes included (for a pack).
    std::vector<std::byte> AllRecords() const;
    // Replaces all records with `records` (a whole number of records); the
    // file is cut to them at the commit.
    void ReplaceRecords(std::vector<std::byte> records);
    // The memo file's encoder; null when the table has none.
    const TDbfMemoWriter* MemoWriter() const { return FMemo.get(); }
    // Replaces the whole memo file at the commit (a pack that compacts it);
    // no memo can be added before that commit.
    void ReplaceMemoFile(std::vector<std::byte> bytes);

private:
    void Load();
    std::vector<std::byte> RecordBytes(std::uint32_t record) const;
    void CheckRecord(std::uint32_t record) const;
    void Fill(std::vector<std::byte>& record, const std::vector<TValue>& values, bool isNew);
    void CheckProperties(const std::vector<std::byte>& record,
                         const std::vector<TValue>& values) const;
    void PutMemos(std::vector<std::byte>& record, const std::vector<TValue>& values);
    void PutMemo(const TDbfFieldInfo& f, const TValue& v, std::span<std::byte> record);
    void SetAutoInc(const TDbfFieldInfo& f, std::uint32_t next);
    void RaiseAutoInc(const TDbfFieldInfo& f, const TValue& given);
    // Adds `record` once `complete` has filled it; a failure leaves no trace.
    template <typename F> std::uint32_t Add(std::vector<std::byte> record, F&& complete);
    void Store(std::uint32_t record, std::vector<std::byte> bytes);
    void Mark(std::uint32_t record, std::byte mark);

    std::string FPath;
    std::unique_ptr<TFileLock> FLock;
    std::unique_ptr<TPagedFile> FDbf, FDbt, FMdx;
    std::unique_ptr<TDbfMemoWriter> FMemo;
    TDbfHeader FHeader;
    std::vector<std::byte> FHeaderBytes;
    std::vector<TDbfStdProperty> FProperties;
    std::vector<TDbfTagDef> FTags;
    std::uint32_t FCount = 0;
    std::map<std::uint32_t, std::vector<std::byte>> FPending;
    std::optional<std::vector<std::byte>> FReplaced; // all records, after a pack
    std::optional<std::vector<std::byte>> FNewMemoFile;
    bool FHeaderChanged = false;
    bool FIndexChanged = false; // a key was added, changed or removed
};

} // namespace engine::dbase
