#pragma once

#include "engine/components/Field.h"
#include "engine/components/FieldDef.h"
#include "engine/value/Value.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet;
class TDataSource;
using TDataSetNotifyEvent = std::function<void(TDataSet&)>;

// The state machine, navigation, fields and events that a table and a query
// share, over a row source that the subclass provides: a record count and
// records read by position in the current order. Writing goes through the
// subclass too (InternalPost, InternalDelete), which refuses by default.
class TDataSet {
public:
    TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;
    virtual ~TDataSet();

    // --- Opening ---------------------------------------------------------
    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return FState; }

    // --- Fields ----------------------------------------------------------
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }
    std::size_t FieldCount() const { return FFields.size(); }
    TField& Fields(std::size_t index) const;
    TField* FindField(const std::string& name) const; // without regard to case
    TField& FieldByName(const std::string& name) const;

    // --- Navigation ------------------------------------------------------
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance); // returns the distance moved
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    std::size_t RecordCount();
    bool IsEmpty() { return RecordCount() == 0; }
    // Number of the current record counted from 1; 0 when there is none.
    std::size_t RecNo() const;
    // Reads the current record again (after posting a pending one) and tells
    // the controls, for changes made by others.
    void Refresh();

    // --- Other records ---------------------------------------------------
    // For controls that show many records at once (a grid, a drop-down
    // list): record `position` (0..RecordCount()-1) in the current order,
    // one value per field, blobs as handles (see ReadBlob). Neither the
    // current record nor the state changes.
    void ReadRecordAt(std::size_t position, std::vector<TValue>& values);
    // The contents of a blob handle that ReadRecordAt gave: Text for memos,
    // Bytes for the others, Null when empty. Other values come back as given.
    TValue ReadBlob(const TValue& handle);

    // --- Editing ---------------------------------------------------------
    virtual bool CanModify() const { return false; }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // In edit or insert state: posts when a field changed, else cancels.
    void CheckBrowseMode();
    bool Modified() const { return FModified; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete;
    TDataSetNotifyEvent AfterScroll;

protected:
    // Opens the row source and returns the field structure.
    virtual TFieldDefs InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual std::size_t InternalRecordCount() = 0;
    // Record `position` (0..count-1), one value per field.
    virtual void InternalRead(std::size_t position, std::vector<TValue>& values) = 0;
    // The contents of a blob handle read by InternalRead.
    virtual TValue InternalReadBlob(const TValue& value) { return value; }
    // Writes the edited (or new) record; returns its position afterwards.
    virtual std::size_t InternalPost(bool inserting, std::size_t position,
                                     const std::vector<TValue>& values);
    virtual void InternalDelete(std::size_t position);
    // Other processes' changes: the row source reads them in (InternalCatchUp);
    // its generation goes up each time it read anew, and then
    // InternalRelocate finds a record read before (nothing: not found, or
    // the source's positions do not move).
    virtual void InternalCatchUp() {}
    virtual std::uint64_t InternalGeneration() const { return 0; }
    virtual std::optional<std::size_t> InternalRelocate(const std::vector<TValue>& /*seen*/) {
        return std::nullopt;
    }
    virtual bool InternalIsIndexField(int /*fieldNo*/) const { return false; }

    // The current record as it was last read, before any edit: what a
    // write names the record by when other processes move it.
    const std::vector<TValue>& SeenRecord() const { return FSeen; }
    // After the order changed under the dataset: back to the first record.
    void Resync();
    void CheckInactive() const;
    void CheckActive() const;

private:
    friend class TField;
    friend class TDataSource;

    void SetState(TDataSetState state);
    void ReadCurrent();
    // Before a step that starts from the current record: other processes'
    // changes are read in and the dataset stays on the record it showed.
    // False when that record is no longer there as it was read.
    bool CatchUp();
    // ReadCurrent of the record shown, wherever other processes' commits
    // move it while it is read; false when it is gone.
    bool ReadSameRecord();
    // ReadCurrent after a write that reached the table; `fallback` is the
    // current record while it cannot be read.
    void ReadBack(std::vector<TValue> fallback);
    void NotifyDataChange(TField* field);
    void NotifyUpdateData();
    void FieldChanged(TField& field);
    TValue FieldValue(std::size_t index) const;
    void SetFieldValue(TField& field, const TValue& value);

    TDataSetState FState = TDataSetState::dsInactive;
    TFieldDefs FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<TValue> FBuffer;   // the current (or new) record
    std::vector<TValue> FSeen;     // the current record as read
    std::uint64_t FGeneration = 0; // of the row source when FSeen was read
    bool FSeenGone = false;        // FSeen is no longer in the row source
    std::size_t FPosition = 0;     // current record when the dataset is not empty
    bool FBof = true;
    bool FEof = true;
    bool FModified = false;
    bool FAppending = false;
    std::vector<TDataSource*> FDataSources;
};

} // namespace engine
