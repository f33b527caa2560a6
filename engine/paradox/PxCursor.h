#pragma once

#include "engine/driver/Cursor.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxIndexReader.h"
#include "engine/paradox/PxTable.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::paradox {

struct TPxValidity;
class TPxRules;
class TPxWriter;

// A cursor on a Paradox table: the .DB with its .VAL and indexes, structure
// filled into the engine's records once at open.
class TPxCursor final : public TDbiCursor {
public:
    // `tablePath` as the caller names it: the folder of the names of other
    // tables (lookups, referential integrity) is taken from it. Throws
    // TEngineError naming the file and the fault.
    static std::unique_ptr<TPxCursor> Open(const std::string& tablePath, DBIOpenMode openMode,
                                           DBIShareMode shareMode,
                                           const TPasswordSource& password = {});
    ~TPxCursor() override;

    std::optional<IDXDesc> IndexForField(UINT16 fieldNumber, bool prodTagOnly) const override;
    void SwitchToIndex(const std::string& indexName) override;
    void SwitchToIndexFields(const std::vector<UINT16>& fieldNumbers) override;
    std::vector<UINT16> CurrentKeyFields() const override;

    void CatchUp() override;
    std::uint64_t Generation() const override { return FGeneration; }
    std::optional<UINT32> Relocate(const std::vector<TValue>& seen) override;
    UINT32 RecordCount() const override;
    void ReadRecord(UINT32 position, std::vector<TValue>& values) override;
    void ReadFields(UINT32 position, const TFieldMask& mask, std::vector<TValue>& values) override;
    void ReadField(UINT32 position, std::size_t field, TValue& out) override;
    TValue ReadBlob(const TValue& value) override;

    // Each change is committed at once under the table's rules (field checks,
    // master records, restrict and cascade to dependents), then the table is
    // read anew. Throws TEngineError: DBIERR_READONLY, EPxRuleError
    // (DBIERR_CONSTRAINT) for a refused change, and the writer's errors; a
    // refused or failed change leaves the table as it was.
    void InsertRecord(const std::vector<TValue>& values) override;
    void ModifyRecord(UINT32 position, const std::vector<TValue>& seen,
                      const std::vector<TValue>& values) override;
    void DeleteRecord(UINT32 position, const std::vector<TValue>& seen) override;
    std::optional<UINT32> PostedPosition() const override { return FPostedPosition; }

    const TPxTable& Table() const { return *FTable; }

private:
    explicit TPxCursor(std::unique_ptr<TPxTable> table);
    void FillProps(const std::string& pathAsGiven, DBIOpenMode openMode, DBIShareMode shareMode);
    void FillFields();
    void FillValidity(const TPxValidity& validity);
    void UseIndexes(TPxIndexSet indexes);
    void NoteProblems(); // what the table holds wrongly but readably
    void UseIndex(const TPxIndexInfo& index);
    void UseOrder(int index); // -1: physical order
    // The reader of the secondary index the cursor follows; none in chain
    // order. Inline: every record read asks.
    const TPxIndexReader* SecondaryReader() {
        return FOrder < 0 || FIndexes[static_cast<std::size_t>(FOrder)].bPrimary
                   ? nullptr
                   : OpenSecondaryReader();
    }
    const TPxIndexReader* OpenSecondaryReader();
    int DefaultOrder() const;
    struct TPlace {
        std::span<const std::byte> Record;
        std::uint16_t Block;
        std::uint32_t Slot;
    };
    // The raw record at `position` of the current order, valid until the
    // cursor next moves.
    TPlace Locate(UINT32 position);

    void CheckWritable(const char* operation) const;
    TPxWriter& Writer(); // opened on the first change, with the table's rules
    // Under the writer's lock: the writer's number of the record the caller
    // read at `position` as `seen`; refuses when another process changed it.
    std::uint64_t FindSeen(TPxWriter& writer, UINT32 position, const std::vector<TValue>& seen);
    // Runs a change, then reads the table anew whether it succeeded or not.
    template <typename F> void Change(F&& change);
    // The view: the table as one commit left it (see ReadCommitted).
    void Reload();
    bool Refresh(); // Reload, or false and again before the next read
    // Runs a read of the view. When it went to the disk and found that
    // another process committed since the view was read, the view is read
    // anew and the read made again on it.
    template <typename F> void InView(F&& read);
    std::optional<UINT32> PositionOf(std::uint64_t number);

    std::unique_ptr<TPxTable> FTable;
    TPxIndexSet FIndexSet; // FIndexes describes these, in the same order
    std::optional<TPxTable::TCursor> FScan;
    std::int64_t FScanPosition = -1; // chain position FScan stands on
    std::size_t FBufferBytes = 0;    // counted in FBuffers
    std::vector<std::byte> FRaw;     // the record last read in a secondary order
    int FOrder = -1;                 // index into FIndexes, -1 = chain order
    // Readers of the secondary orders used so far, by index; built on demand.
    std::vector<std::unique_ptr<TPxIndexReader>> FReaders;

    std::string FPathAsGiven; // the folder of the other tables its rules name
    DBIOpenMode FOpenMode = dbiREADONLY;
    DBIShareMode FShareMode = dbiOPENSHARED;
    std::unique_ptr<TPxWriter> FWriter;
    std::unique_ptr<TPxRules> FRules;
    std::optional<UINT32> FPostedPosition;
    // The header's counts, block links and change counter as this cursor
    // read them: a commit by another cursor or process changes them, and
    // then positions may name other records.
    std::vector<std::byte> FHeaderStamp;
    bool FReloadDue = false;
    std::uint64_t FGeneration = 0; // reloads so far
    std::vector<std::byte> ReadHeaderStamp() const;
};

} // namespace engine::paradox
