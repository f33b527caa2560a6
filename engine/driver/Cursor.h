#pragma once

#include "engine/Dbi.h"
#include "engine/driver/FieldMask.h"
#include "engine/state/EngineState.h"
#include "engine/value/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

// An open table as every driver presents it. The structure (properties, field
// descriptors, indexes, validity checks, referential integrity) is read once at
// open and kept in the engine's own records; records are read on demand in the
// current order. Writing is left to the drivers that can write: until then the
// write operations refuse with DBIERR_NOTSUPPORTED, so the components call them
// unchanged once a writer exists.
class TDbiCursor {
public:
    TDbiCursor(const TDbiCursor&) = delete;
    TDbiCursor& operator=(const TDbiCursor&) = delete;
    virtual ~TDbiCursor();

    // The table file as it was found on disk.
    const std::string& Path() const { return FPath; }

    const CURProps& Props() const { return FProps; }
    // One per field, in field order (iFldNum 1..n), under xltFIELD.
    const std::vector<FLDDesc>& FieldDescs() const { return FFields; }
    // The field names in full (UTF-8); szName holds at most 31 bytes of them.
    const std::vector<std::string>& FieldNames() const { return FFieldNames; }
    // The indexes open on the cursor, primary first; 1..iIndexes.
    const std::vector<IDXDesc>& IndexDescs() const { return FIndexes; }
    const std::vector<VCHKDesc>& ValChecks() const { return FValChecks; }
    const std::vector<RINTDesc>& RefInts() const { return FRefInts; }
    // What the driver found wrong with the table and read past, one line
    // each naming the file: the user should hear of it, but nothing stops.
    const std::vector<std::string>& Notices() const { return FNotices; }

    // The index to order or search by for one field (1..n), if any.
    virtual std::optional<IDXDesc> IndexForField(UINT16 fieldNumber, bool prodTagOnly) const = 0;

    // --- Order -----------------------------------------------------------
    // Empty name: the default order (primary key of a keyed table, else the
    // physical order). Throws TEngineError(DBIERR_NOTFOUND) for an unknown name.
    virtual void SwitchToIndex(const std::string& indexName) = 0;
    // The order of an index whose key is exactly these fields (numbers 1..n),
    // else of one whose key begins with them; what a component's
    // IndexFieldNames asks for.
    virtual void SwitchToIndexFields(const std::vector<UINT16>& fieldNumbers) = 0;
    // Field numbers of the index the cursor follows now; empty in physical order.
    virtual std::vector<UINT16> CurrentKeyFields() const = 0;

    // --- Reading ---------------------------------------------------------
    // Reads the table anew when another process changed it since the cursor
    // last did, so that the count and the positions that follow are today's.
    // A failure to read is left for the next read to report.
    virtual void CatchUp() {}
    // Goes up each time the cursor reads the table anew (after its own
    // changes, or another process's): a position taken before names another
    // record afterwards when records moved.
    virtual std::uint64_t Generation() const { return 0; }
    // Where the record read as `seen` stands now in the current order, found
    // by its key (by its values in a table without one); nothing when it is
    // gone or the driver's positions do not move.
    virtual std::optional<UINT32> Relocate(const std::vector<TValue>& seen);
    virtual UINT32 RecordCount() const = 0;
    // Record `position` (0..RecordCount()-1) in the current order, one value
    // per field. Blob fields come back as blob handles: see ReadBlob.
    virtual void ReadRecord(UINT32 position, std::vector<TValue>& values) = 0;
    // The same for the fields in `mask` only (by value index, 0-based): the
    // values of the others are left as they were. For readers that use a few
    // fields of many records; a driver that cannot decode fields alone reads
    // the whole record.
    virtual void ReadFields(UINT32 position, const TFieldMask& mask, std::vector<TValue>& values);
    // Field `field` (0-based) of record `position` alone, for readers that
    // take a record's fields one at a time (SQL asks for each column it uses).
    virtual void ReadField(UINT32 position, std::size_t field, TValue& out) = 0;
    // The contents of a blob value read from this cursor: Text (UTF-8) for
    // memo and formatted memo, Bytes for the binary kinds, Null when empty.
    // Any other value is returned as it is.
    virtual TValue ReadBlob(const TValue& value) = 0;

    // --- Writing (refused unless a driver supports it) --------------------
    // `seen` is the record at `position` as the caller read it: another
    // process may have moved it since, and a driver whose positions shift
    // finds it again by it, or refuses when it changed. Empty: the record now
    // at `position`, as long as the table is as this cursor last read it.
    virtual void InsertRecord(const std::vector<TValue>& values);
    virtual void ModifyRecord(UINT32 position, const std::vector<TValue>& seen,
                              const std::vector<TValue>& values);
    virtual void DeleteRecord(UINT32 position, const std::vector<TValue>& seen);
    // Where the record last inserted or modified through this cursor stands
    // now in the current order, so a component can stay on it; none when the
    // driver cannot say or the order leaves the record out.
    virtual std::optional<UINT32> PostedPosition() const { return std::nullopt; }

protected:
    TDbiCursor(std::string path, const std::string& driver)
        : FRegistration(driver), FPath(std::move(path)) {}

    // Throws the refusal of a write this driver cannot make.
    [[noreturn]] void RefuseWrite(const char* operation) const;
    // Throws the refusal of a write to a cursor open read-only, saying why
    // when the table itself asked for it (FReadOnlyNotice).
    void CheckNotReadOnly(const char* operation) const;

    // Starts FProps anew with what every driver fills the same way from the
    // field, index, check and constraint records: names, sizes and counts.
    void FillCommonProps(const std::string& pathAsGiven, const char* tableType,
                         DBIShareMode shareMode);

    TCursorRegistration FRegistration; // counted among the engine's open cursors
    TBufferRegistration FBuffers;      // record and block buffers held
    std::string FPath;
    CURProps FProps{};
    std::vector<FLDDesc> FFields;
    std::vector<std::string> FFieldNames;
    std::vector<IDXDesc> FIndexes;
    std::vector<VCHKDesc> FValChecks;
    std::vector<RINTDesc> FRefInts;
    // Why the table may only be read whatever the open mode asked (a twin's
    // companions, see TwinNotice); empty when it may be written.
    std::string FReadOnlyNotice;
    std::vector<std::string> FNotices;
};

} // namespace engine
