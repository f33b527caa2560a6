#pragma once

#include "engine/dbase/DbfMdx.h"
#include "engine/dbase/DbfNdx.h"
#include "engine/dbase/DbfTable.h"
#include "engine/driver/Cursor.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::dbase {

// A cursor on a dBASE table: the .DBF with its memo file, its production
// index (opened with the table when the header says it has one) and the
// single indexes (.NDX) switched to by name. Deleted records are hidden.
class TDbfCursor final : public TDbiCursor {
public:
    // Throws TEngineError naming the file and the fault.
    static std::unique_ptr<TDbfCursor> Open(const std::string& tablePath, DBIOpenMode openMode,
                                            DBIShareMode shareMode);
    ~TDbfCursor() override;

    std::optional<IDXDesc> IndexForField(UINT16 fieldNumber, bool prodTagOnly) const override;
    // A tag of the production index by name, or an .NDX file of the table's
    // folder by its file name.
    void SwitchToIndex(const std::string& indexName) override;
    void SwitchToIndexFields(const std::vector<UINT16>& fieldNumbers) override;
    std::vector<UINT16> CurrentKeyFields() const override;

    UINT32 RecordCount() const override;
    void ReadRecord(UINT32 position, std::vector<TValue>& values) override;
    void ReadFields(UINT32 position, const TFieldMask& mask, std::vector<TValue>& values) override;
    void ReadField(UINT32 position, std::size_t field, TValue& out) override;
    TValue ReadBlob(const TValue& value) override;

    // Each change is committed at once through the table's writer, then the
    // table and its index are read anew. Throws TEngineError:
    // DBIERR_READONLY, DBIERR_NOTSUPPORTED (an .NDX is open: it would be left
    // behind), and the writer's refusals (DBIERR_INVALIDPARAM,
    // DBIERR_CONSTRAINT, DBIERR_LOCKED, ...), which leave the table as it was.
    void InsertRecord(const std::vector<TValue>& values) override;
    // Record numbers stay put under other writers: `seen` is not needed.
    void ModifyRecord(UINT32 position, const std::vector<TValue>& seen,
                      const std::vector<TValue>& values) override;
    // Marks the record deleted, as dBASE does; it is hidden from then on.
    void DeleteRecord(UINT32 position, const std::vector<TValue>& seen) override;
    std::optional<UINT32> PostedPosition() const override;

    const TDbfTable& Table() const { return *FTable; }
    // Record number (1-based, file order) of a position in the current order.
    UINT32 RecordNumber(UINT32 position) const;

private:
    explicit TDbfCursor(std::unique_ptr<TDbfTable> table);
    void FillFields();
    void FillValidity();
    void LoadProductionIndex();
    void FillProps(const std::string& pathAsGiven, DBIOpenMode openMode, DBIShareMode shareMode);
    IDXDesc MakeIdxDesc(const std::string& fileName, const std::string& tagName,
                        const std::string& expression, const std::string& condition, char keyType,
                        bool unique, bool descending, UINT16 keyLength) const;
    void UseOrder(int index); // -1: file order
    int OpenNdx(const std::string& fileName);
    void CheckWritable(const char* operation) const;
    void Reload(); // after a change was committed
    std::optional<UINT32> PositionOf(UINT32 record) const;

    // Where an index of FIndexes reads its entries from.
    struct TIndexSource {
        int Tag = -1; // into the production index's tags
        int Ndx = -1; // into FNdx
    };

    std::unique_ptr<TDbfTable> FTable;
    std::optional<TMdxFile> FMdx;
    std::vector<std::unique_ptr<TNdxFile>> FNdx;
    std::vector<TIndexSource> FSources; // parallel to FIndexes
    int FOrder = -1;
    std::vector<UINT32> FOrderRecords; // live records in the index's order
    UINT32 FPosted = 0;                // record last inserted or modified
};

} // namespace engine::dbase
