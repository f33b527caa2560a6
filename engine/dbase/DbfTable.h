#pragma once

#include "engine/EngineError.h"
#include "engine/dbase/DbfCodePage.h"
#include "engine/dbase/DbfFields.h"
#include "engine/dbase/DbfHeader.h"
#include "engine/dbase/DbfMemo.h"
#include "engine/driver/FieldMask.h"
#include "engine/io/File.h"
#include "engine/value/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::dbase {

// A dBASE table (.DBF) opened for reading: header parsed once, records read on
// demand (a run at a time when read in file order), memos from the .DBT.
// Records are numbered from 1 in file order; deleted ones are hidden from the
// live list the cursor walks.
class TDbfTable {
public:
    // Throws TEngineError naming the file: DBIERR_NOSUCHFILE,
    // DBIERR_OPENFAILED, DBIERR_UNKNOWNTBLTYPE, DBIERR_CORRUPT,
    // DBIERR_NOTSUPPORTED. A missing memo file does not stop the open; its
    // memos then fail to read with the reason.
    static std::unique_ptr<TDbfTable> Open(const std::string& path);
    TDbfTable(const TDbfTable&) = delete; // its decoder points into it
    TDbfTable& operator=(const TDbfTable&) = delete;

    const std::string& Path() const { return FFile.Path(); }
    const TDbfHeader& Header() const { return FHeader; }
    const std::vector<TDbfFieldInfo>& Fields() const { return FHeader.Fields; }
    const TDbfText& Text() const { return FText; }
    const TFile& File() const { return FFile; }
    // Records in the file, deleted ones included.
    std::uint32_t PhysicalCount() const { return FHeader.StoredRecords; }
    // Live (not deleted) records, and the record number of the n-th (0-based).
    // Inline: a scan asks both once a record.
    std::uint32_t LiveCount() const {
        if (!FLiveBuilt)
            BuildLiveList();
        return FLiveCount;
    }
    std::uint32_t LiveRecord(std::uint32_t n) const {
        if (n >= LiveCount())
            NoSuchRecord(n + 1);
        return FLive.empty() ? n + 1 : FLive[n];
    }
    bool Deleted(std::uint32_t record) const;
    // Whether a record number (1..PhysicalCount) is on the live list.
    bool IsLive(std::uint32_t record) const;

    // Raw bytes of record `record` (1..PhysicalCount), delete flag first. The
    // span stays valid until the next call.
    // Inline where the record is in the run already read.
    std::span<const std::byte> RecordBytes(std::uint32_t record) const {
        if (record < FRunFirst || record >= FRunFirst + FRunCount)
            ReadRunAt(record);
        FLastRecord = record;
        return std::span<const std::byte>(FRun).subspan(
            std::size_t{record - FRunFirst} * FHeader.RecordLength, FHeader.RecordLength);
    }
    // One value per field of a record; memo handles get their length.
    void ReadRecord(std::uint32_t record, std::vector<TValue>& values) const;
    // Only the fields in `mask`; the other values are left as they were.
    void ReadFields(std::uint32_t record, const TFieldMask& mask,
                    std::vector<TValue>& values) const;
    // Field `field` (0-based) of a record alone.
    void ReadField(std::uint32_t record, std::size_t field, TValue& out) const;

    bool HasMemoFile() const { return FMemo.has_value(); }
    const TDbtFile* MemoFile() const { return FMemo ? &*FMemo : nullptr; }
    // A memo's contents: text in UTF-8 for M, bytes for B and G.
    TValue ReadBlob(const TBlobRef& ref) const;

private:
    TDbfTable(TFile file, TDbfHeader header);
    void BuildLiveList() const;
    void ReadRunAt(std::uint32_t record) const; // throws for a record the file lacks
    [[noreturn]] void NoSuchRecord(std::uint32_t n) const;
    void FillBlobLength(TValue& value) const;
    void Decode(std::span<const std::byte> record, std::size_t field, TValue& out) const;

    TFile FFile;
    TDbfHeader FHeader;
    TDbfText FText;
    TDbfRecordDecoder FDecoder; // over FHeader.Fields and FText
    std::vector<std::size_t> FMemoFields;
    std::optional<TDbtFile> FMemo;
    std::string FMemoProblem; // why the memos cannot be read
    DBIResult FMemoCode = DBIERR_CORRUPT;

    mutable bool FLiveBuilt = false;
    mutable std::vector<std::uint32_t> FLive; // empty when nothing is deleted
    mutable std::uint32_t FLiveCount = 0;

    mutable std::vector<std::byte> FRun; // records FRunFirst.. read in one go
    mutable std::uint32_t FRunFirst = 0;
    mutable std::uint32_t FRunCount = 0;
    mutable std::uint32_t FLastRecord = 0;
};

} // namespace engine::dbase
