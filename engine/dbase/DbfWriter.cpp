/*
 * Turns edits of a dBASE table into whole-record byte images and writes them out together with
 * header, memos and index. The constructor takes the lock, replays the journal and loads the
 * structure, in that order. Insert and InsertStored go through Add, while Modify and the delete
 * marks go through Store; both put images into FPending, or into FReplaced once ReplaceRecords has
 * supplied the full set. The header lives twice, as raw FHeaderBytes and parsed FHeader, and
 * autoincrement changes must reach both. Commit hands table, memo and index files to the journal
 * as one change, and a failure there rolls back to what Load reads from disk.
 */
#include "engine/dbase/DbfWriter.h"

#include "engine/EngineError.h"
#include "engine/dbase/DbfCodePage.h"
#include "engine/dbase/DbfEncode.h"
#include "engine/dbase/DbfFields.h"
#include "engine/dbase/DbfLayout.h"
#include "engine/dbase/DbfMdx.h"
#include "engine/dbase/DbfMemoWriter.h"
#include "engine/io/ByteWriter.h"
#include "engine/io/Companion.h"
#include "engine/io/FileLock.h"
#include "engine/io/Journal.h"
#include "engine/io/PagedFile.h"
#include "engine/io/PathResolve.h"
#include "engine/io/TablePath.h"

#include <algorithm>
#include <array>

namespace engine::dbase {

namespace {

[[noreturn]] void Refuse(DBIResult code, const std::string& what) {
    throw TEngineError(code, what);
}

// Orders two decoded values of one field; text by its UTF-8 bytes.
int CompareValues(const TValue& a, const TValue& b) {
    // Needs only operator<, so the same lambda serves numbers, dates, timestamps and booleans: 3
    // against 5 gives -1, 5 against 3 gives 1, equal values give 0.
    auto sign = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    // The kind of `a` alone picks the comparison, so both values must come from the same field
    // type, as they do in CheckProperties.
    switch (a.Kind()) {
    case TValueKind::Int:
    case TValueKind::Float:
        return sign(a.AsFloat(), b.AsFloat());
    case TValueKind::Date:
        return sign(a.AsDate(), b.AsDate());
    case TValueKind::Timestamp:
        return sign(a.AsTimestamp(), b.AsTimestamp());
    case TValueKind::Bool:
        return sign(a.AsBool(), b.AsBool());
    case TValueKind::Text:
        return a.AsText().compare(b.AsText()) < 0 ? -1 : a.AsText() == b.AsText() ? 0 : 1;
    // Kinds without an order here count as equal, so a minimum or maximum on such a field refuses
    // nothing.
    default:
        return 0;
    }
}

} // namespace

TDbfWriter::TDbfWriter(const std::string& path) {
    const auto found = RealTablePath(path);
    if (!found)
        Refuse(DBIERR_NOSUCHFILE, path + ": no such table");
    FPath = *found;
    if (const std::string twin = TwinNotice(FPath); !twin.empty())
        Refuse(DBIERR_READONLY, twin);
    // The lock comes before the replay because the replay may rewrite the table, and the replay
    // before Load because Load must parse the restored bytes, not a half-written header.
    FLock = std::make_unique<TFileLock>(FPath);
    ReplayJournalLocked(FPath);
    Load();
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs their full types.
TDbfWriter::~TDbfWriter() = default;

// Rebuilds all state that comes from disk, for the constructor and again for Rollback. It opens
// new paged files, so nothing written into the former ones carries over; FPending, FReplaced and
// the change flags are left to the caller.
void TDbfWriter::Load() {
    FDbf = std::make_unique<TPagedFile>(FPath);
    std::array<std::byte, 32> fixed{};
    FDbf->Read(0, fixed);
    const std::size_t length = GetU16(fixed, dbfhdr::HeaderLength);
    // The stated header length is not yet checked, so it is held between the 32 fixed bytes and
    // the file size: a stated 0 reads 32 bytes, a stated 40000 in a 500-byte file reads 500.
    FHeaderBytes.assign(std::min<std::uint64_t>(std::max<std::size_t>(length, 32), FDbf->Size()),
                        std::byte{0});
    FDbf->Read(0, FHeaderBytes);
    FHeader = ParseDbfHeader(FHeaderBytes, FDbf->Size(), FPath);
    // Commit writes FHeaderBytes back whole at offset 0, so it must end exactly where the records
    // begin.
    FHeaderBytes.resize(FHeader.HeaderLength);
    // New records are placed right after the counted ones, so with 10 counted and 12 present the
    // next insert would overwrite the eleventh.
    if (RecordsInFile(FHeader, FDbf->Size()) > FHeader.StoredRecords)
        Refuse(DBIERR_CORRUPT, FPath + ": the file holds more records than its header counts (" +
                                   std::to_string(FHeader.StoredRecords) +
                                   "); it is not changed until that is repaired");
    FCount = FHeader.StoredRecords;
    FProperties.clear();
    if (FHeader.Level == 7 && FHeader.PropertiesSize > 0)
        FProperties = ParseDbfProperties(
            std::span(FHeaderBytes).subspan(FHeader.PropertiesOffset, FHeader.PropertiesSize),
            FPath);
    // The memo writer is built on *FDbt, so it goes before the file it refers to.
    FMemo.reset();
    FDbt.reset();
    // A missing memo file does not stop the load: records stay editable, and PutMemo refuses only
    // when there is memo content to append.
    if (FHeader.HasMemoFields)
        if (auto dbt = FindCompanion(FPath, ".DBT")) {
            FDbt = std::make_unique<TPagedFile>(*dbt);
            FMemo = std::make_unique<TDbfMemoWriter>(*FDbt, FHeader.Memo);
        }
    FMdx.reset();
    FTags.clear();
    if (FHeader.MdxFlag) {
        const auto mdx = FindCompanion(FPath, ".MDX");
        if (!mdx)
            Refuse(DBIERR_NOTSUPPORTED,
                   FPath + ": its production index (.MDX) is missing, so a change would leave "
                           "the index behind; rebuild or remove the index first");
        FMdx = std::make_unique<TPagedFile>(*mdx);
        FTags = MdxTagDefs(TMdxFile(TFile(*mdx)), FHeader);
    }
}

bool TDbfWriter::Deleted(std::uint32_t record) const {
    CheckRecord(record);
    return RecordBytes(record)[0] == DeletedMark;
}

void TDbfWriter::CheckRecord(std::uint32_t record) const {
    if (record < 1 || record > FCount)
        Refuse(DBIERR_OUTOFRANGE, FPath + ": there is no record " + std::to_string(record) +
                                      " (the table has " + std::to_string(FCount) + ")");
}

// Looks for the newest image first: the replaced set, then a pending change, then the file. The
// number must have passed CheckRecord, since record 0 would wrap in `record - 1`. With a 193-byte
// header and 50-byte records, record 3 starts at 193 + 2 * 50 = 293.
std::vector<std::byte> TDbfWriter::RecordBytes(std::uint32_t record) const {
    const std::size_t length = FHeader.RecordLength;
    if (FReplaced) {
        auto at = FReplaced->begin() + static_cast<std::ptrdiff_t>((record - 1) * length);
        return {at, at + static_cast<std::ptrdiff_t>(length)};
    }
    if (auto it = FPending.find(record); it != FPending.end())
        return it->second;
    std::vector<std::byte> bytes(length);
    // Widening before the multiplication keeps the offset from wrapping at 32 bits in large
    // tables.
    FDbf->Read(FHeader.HeaderLength + std::uint64_t{record - 1} * length, bytes);
    return bytes;
}

std::vector<std::byte> TDbfWriter::AllRecords() const {
    if (FReplaced)
        return *FReplaced;
    const std::size_t length = FHeader.RecordLength;
    std::vector<std::byte> all(std::size_t{FCount} * length);
    // Records added since the last commit exist only in FPending. With 10 stored and 12 counted,
    // 10 are read from the file and the loop below fills in 11 and 12, besides laying changed
    // records over their old bytes.
    const std::uint32_t onDisk = std::min(FCount, FHeader.StoredRecords);
    FDbf->Read(FHeader.HeaderLength, std::span(all).first(std::size_t{onDisk} * length));
    for (const auto& [record, bytes] : FPending)
        std::copy(bytes.begin(), bytes.end(),
                  all.begin() + static_cast<std::ptrdiff_t>((record - 1) * length));
    return all;
}

// Pending changes are dropped here, so the caller's bytes must already contain them, as those from
// AllRecords do. The index is marked changed because records may have new numbers.
void TDbfWriter::ReplaceRecords(std::vector<std::byte> records) {
    if (records.size() % FHeader.RecordLength != 0 ||
        records.size() / FHeader.RecordLength > 0x7FFFFFFFu)
        Refuse(DBIERR_INVALIDPARAM, FPath + ": not a whole number of records");
    FCount = static_cast<std::uint32_t>(records.size() / FHeader.RecordLength);
    FPending.clear();
    FReplaced = std::move(records);
    FIndexChanged = true;
}

void TDbfWriter::ReplaceMemoFile(std::vector<std::byte> bytes) {
    if (!FDbt)
        Refuse(DBIERR_INVALIDPARAM, FPath + ": the table has no memo file");
    // The new bytes take the place of the whole file, so memos appended since the last commit
    // would vanish while pending records still point at them.
    if (FDbt->Changed())
        Refuse(DBIERR_INVALIDPARAM, FPath + ": new memos must be committed first");
    FNewMemoFile = std::move(bytes);
}

// Writes the number into the raw header, which Commit stores, and into the parsed field, which the
// next insert reads. The position follows the level-7 descriptor layout: field 3 lies two
// descriptor sizes past the first.
void TDbfWriter::SetAutoInc(const TDbfFieldInfo& f, std::uint32_t next) {
    const TDbfDescriptorLayout d = DescriptorLayout(7);
    const std::size_t at = d.First + d.Size * (std::size_t{f.Number} - 1) + d.NextAutoInc;
    PutU32(FHeaderBytes, at, next);
    FHeader.Fields[f.Number - 1].NextAutoInc = next;
    FHeaderChanged = true;
}

// Moves the counter past a number that came with the record, and never backwards: with 5 next, a
// given 9 makes it 10 and a given 3 leaves it at 5. A stored counter of 0 counts as 1, and a given
// 0x7FFFFFFF or more leaves it alone.
void TDbfWriter::RaiseAutoInc(const TDbfFieldInfo& f, const TValue& v) {
    if (v.IsNull())
        return;
    const std::uint32_t next = std::max<std::uint32_t>(f.NextAutoInc, 1);
    const std::int64_t given =
        v.Kind() == TValueKind::Int ? v.AsInt() : static_cast<std::int64_t>(v.AsFloat());
    if (given >= static_cast<std::int64_t>(next) && given < 0x7FFFFFFF)
        SetAutoInc(f, static_cast<std::uint32_t>(given + 1));
}

// Stores one memo and writes its block pointer into the field's bytes of `record`. Those bytes
// must still hold the old pointer on entry, because a blob handle is accepted only if it matches
// it.
void TDbfWriter::PutMemo(const TDbfFieldInfo& f, const TValue& v, std::span<std::byte> record) {
    const auto out = record.subspan(f.Offset, f.Length);
    const std::string which = "Field '" + f.Name + "': ";
    if (v.IsNull()) {
        EncodeMemoPointer(0, out);
        return;
    }
    if (v.Kind() == TValueKind::Blob) {
        // Only the memo the record holds already can stay; two records must
        // never share blocks that another program may reuse.
        TValue current;
        DecodeDbfField(record, f, TDbfText(FHeader.CodePage), current);
        if (current.Kind() != TValueKind::Blob || v.AsBlob().Pointer != current.AsBlob().Pointer)
            Refuse(DBIERR_INVALIDPARAM, which + "a memo of another record or table must be read "
                                                "before it is stored");
        return;
    }
    // Declared outside the branches because `data` may view its buffer and must stay valid until
    // Append.
    std::string text;
    std::span<const std::byte> data;
    if (v.Kind() == TValueKind::Text) {
        // Only type M text is converted to the table's code page; text given for other memo types
        // is stored with its bytes unchanged.
        text = f.Type == 'M' ? EncodeDbfText(v.AsText(), FHeader.CodePage) : v.AsText();
        data = std::as_bytes(std::span(text));
    } else if (v.Kind() == TValueKind::Bytes) {
        data = v.AsBytes();
    } else {
        Refuse(DBIERR_INVALIDPARAM, which + "a memo holds text or bytes");
    }
    // Empty content gets pointer 0 just as NULL does, so it takes no block and works even without
    // a memo file.
    if (data.empty()) {
        EncodeMemoPointer(0, out);
        return;
    }
    // Commit writes the replacement instead of flushing FMemo, so a memo appended now would be
    // lost.
    if (FNewMemoFile)
        Refuse(DBIERR_INVALIDPARAM, FPath + ": the memo file is being replaced");
    if (!FMemo)
        Refuse(DBIERR_NOSUCHFILE, FPath + ": the memo file (.DBT) is missing");
    EncodeMemoPointer(FMemo->Append(data), out);
}

// Encodes the non-memo values into `record`, one value per field by field number. `isNew` decides
// whether autoincrement numbers are given out and whether NULL takes the field's default.
void TDbfWriter::Fill(std::vector<std::byte>& record, const std::vector<TValue>& values,
                      bool isNew) {
    if (values.size() != FHeader.Fields.size())
        Refuse(DBIERR_INVALIDPARAM, FPath + ": " + std::to_string(values.size()) + " values for " +
                                        std::to_string(FHeader.Fields.size()) + " fields");
    for (const TDbfFieldInfo& f : FHeader.Fields) {
        const TValue& v = values[f.Number - 1];
        auto out = std::span(record).subspan(f.Offset, f.Length);
        if (IsMemoType(f.Type))
            continue; // stored once the record has passed its checks
        if (f.Type == '+') {
            // An existing record keeps its number: NULL means unchanged, and a given value passes
            // only if it encodes to the same bytes the record holds.
            if (!isNew) {
                std::vector<std::byte> wanted(f.Length);
                if (!v.IsNull())
                    EncodeDbfField(f, v, FHeader.CodePage, wanted);
                if (!v.IsNull() && !std::equal(wanted.begin(), wanted.end(), out.begin()))
                    Refuse(DBIERR_CONSTRAINT, "Field '" + f.Name +
                                                  "': an autoincrement value "
                                                  "cannot be changed");
                continue;
            }
            const std::uint32_t next = std::max<std::uint32_t>(f.NextAutoInc, 1);
            if (v.IsNull()) {
                EncodeDbfField(f, TValue::Int(next), FHeader.CodePage, out);
                // The counter moves at once, in memory; Add puts it back if a later step refuses
                // the record.
                SetAutoInc(f, next + 1);
            } else { // a copied record keeps its number
                EncodeDbfField(f, v, FHeader.CodePage, out);
                RaiseAutoInc(f, v);
            }
            continue;
        }
        auto def = std::find_if(FProperties.begin(), FProperties.end(), [&](const auto& p) {
            return p.Field == f.Number && p.Kind == TDbfPropertyKind::Default;
        });
        // A default is held in the field's stored form, so it is copied without encoding, and only
        // when its size matches the field. Otherwise the NULL itself is encoded.
        if (isNew && v.IsNull() && def != FProperties.end() && def->Value.size() == f.Length)
            std::copy(def->Value.begin(), def->Value.end(), out.begin());
        else
            EncodeDbfField(f, v, FHeader.CodePage, out);
    }
}

// Runs after Fill and CheckProperties, so a record refused by either has appended nothing to the
// memo file.
void TDbfWriter::PutMemos(std::vector<std::byte>& record, const std::vector<TValue>& values) {
    for (const TDbfFieldInfo& f : FHeader.Fields)
        if (IsMemoType(f.Type))
            PutMemo(f, values[f.Number - 1], record);
}

// Tests the encoded record against the level-7 properties, so limits apply to what will be stored,
// not to the value as given.
void TDbfWriter::CheckProperties(const std::vector<std::byte>& record,
                                 const std::vector<TValue>& values) const {
    const TDbfText text(FHeader.CodePage);
    for (const TDbfStdProperty& p : FProperties) {
        // Property field numbers come from the file, so those outside 1..field count are skipped
        // before they are used as an index.
        if (p.Field == 0 || p.Field > FHeader.Fields.size())
            continue;
        const TDbfFieldInfo& f = FHeader.Fields[p.Field - 1];
        const TValue& v = values[f.Number - 1];
        // A memo is judged by its value, because its pointer in the record is written only later
        // by PutMemos.
        const bool blank =
            IsMemoType(f.Type)
                ? v.IsNull() || ((v.Kind() == TValueKind::Text || v.Kind() == TValueKind::Bytes) &&
                                 v.AsBytes().empty() && v.AsText().empty())
                : IsBlankDbfField(f, std::span(record).subspan(f.Offset, f.Length));
        if (p.Kind == TDbfPropertyKind::Required) {
            // An autoincrement field is exempt: its NULL means that the number is given out or
            // kept by Fill.
            if (blank && f.Type != '+')
                Refuse(DBIERR_CONSTRAINT, "Field '" + f.Name + "' must have a value");
            continue;
        }
        // A blank field is not held to limits; only Required can refuse it. A limit of another
        // size than the field cannot be decoded as that field.
        if (blank || p.Value.size() != f.Length || IsMemoType(f.Type) ||
            (p.Kind != TDbfPropertyKind::Minimum && p.Kind != TDbfPropertyKind::Maximum))
            continue;
        TValue value, limit;
        DecodeDbfField(record, f, text, value);
        // The limit's bytes hold this field alone, so the copy starts at 0, where the original
        // offset points into a full record.
        TDbfFieldInfo alone = f;
        alone.Offset = 0;
        DecodeDbfField(p.Value, alone, text, limit);
        if (value.IsNull() || limit.IsNull())
            continue;
        const int c = CompareValues(value, limit);
        // A value equal to the limit passes: with a minimum of 10, 9 compares as -1 and is
        // refused, while 10 compares as 0.
        if (p.Kind == TDbfPropertyKind::Minimum && c < 0)
            Refuse(DBIERR_CONSTRAINT, "Field '" + f.Name + "': the value is less than its minimum");
        if (p.Kind == TDbfPropertyKind::Maximum && c > 0)
            Refuse(DBIERR_CONSTRAINT,
                   "Field '" + f.Name + "': the value is greater than its maximum");
    }
}

// Starts from a blank record and completes it inside Add, so that a refusal at any of the three
// steps also restores the autoincrement counters.
std::uint32_t TDbfWriter::Insert(const std::vector<TValue>& values) {
    std::vector<std::byte> record(FHeader.RecordLength);
    BlankDbfRecord(FHeader, record);
    return Add(std::move(record), [&](std::vector<std::byte>& r) {
        Fill(r, values, true);
        CheckProperties(r, values);
        PutMemos(r, values);
    });
}

std::uint32_t TDbfWriter::InsertStored(std::span<const std::byte> stored,
                                       const std::vector<TValue>& memos) {
    if (stored.size() != FHeader.RecordLength || memos.size() != FHeader.Fields.size())
        Refuse(DBIERR_INVALIDPARAM, FPath + ": a stored record of " +
                                        std::to_string(stored.size()) + " bytes and " +
                                        std::to_string(memos.size()) + " values");
    std::vector<std::byte> record(stored.begin(), stored.end());
    // The source record may carry a deletion mark; the copy is live whatever it was.
    record[0] = LiveMark;
    return Add(std::move(record), [&](std::vector<std::byte>& r) {
        const TDbfText text(FHeader.CodePage);
        for (const TDbfFieldInfo& f : FHeader.Fields) {
            if (f.Type == '+') {
                TValue v;
                DecodeDbfField(r, f, text, v);
                RaiseAutoInc(f, v);
            } else if (IsMemoType(f.Type)) {
                // The source's block numbers mean nothing in this memo file.
                EncodeMemoPointer(0, std::span(r).subspan(f.Offset, f.Length));
                PutMemo(f, memos[f.Number - 1], r);
            }
        }
    });
}

// Runs `complete` before anything is counted or stored, then gives the record the next number:
// with 10 records it becomes 11. On an exception the header bytes, the parsed fields and the
// changed flag go back together, since SetAutoInc alters all three.
template <typename F> std::uint32_t TDbfWriter::Add(std::vector<std::byte> record, F&& complete) {
    if (FCount >= 0x7FFFFFFEu)
        Refuse(DBIERR_WRITEFAILED, FPath + ": the table is full");
    // A refused record must not use up autoincrement numbers.
    const std::vector<std::byte> header = FHeaderBytes;
    const std::vector<TDbfFieldInfo> fields = FHeader.Fields;
    const bool headerChanged = FHeaderChanged;
    try {
        complete(record);
    } catch (...) {
        FHeaderBytes = header;
        FHeader.Fields = fields;
        FHeaderChanged = headerChanged;
        throw;
    }
    const std::uint32_t number = FCount + 1;
    // After ReplaceRecords the full set is the only source that is read, so the new record has to
    // join it rather than FPending.
    if (FReplaced)
        FReplaced->insert(FReplaced->end(), record.begin(), record.end());
    else
        FPending[number] = std::move(record);
    FCount = number;
    FIndexChanged = true;
    return number;
}

// Puts a complete image in place of an existing record. `bytes` must be exactly one record long,
// because its size also gives the offset in the replaced set.
void TDbfWriter::Store(std::uint32_t record, std::vector<std::byte> bytes) {
    if (FReplaced)
        std::copy(bytes.begin(), bytes.end(),
                  FReplaced->begin() + static_cast<std::ptrdiff_t>((record - 1) * bytes.size()));
    else
        FPending[record] = std::move(bytes);
}

// Works on a copy of the current bytes, which keeps the deletion mark and the old memo pointers
// that PutMemo compares with. Nothing is stored until all checks have passed.
void TDbfWriter::Modify(std::uint32_t record, const std::vector<TValue>& values) {
    CheckRecord(record);
    const std::vector<std::byte> old = RecordBytes(record);
    std::vector<std::byte> bytes = old;
    Fill(bytes, values, false);
    CheckProperties(bytes, values);
    PutMemos(bytes, values);
    // Only a changed key moves the record in the index.
    for (const TDbfTagDef& t : FTags) {
        const TDbfFieldInfo& f = FHeader.Fields[t.Field - 1];
        FIndexChanged = FIndexChanged ||
                        !std::equal(bytes.begin() + f.Offset, bytes.begin() + f.Offset + f.Length,
                                    old.begin() + f.Offset);
    }
    Store(record, std::move(bytes));
}

// dBASE keeps deleted records in its indexes, so marks leave the index alone.
void TDbfWriter::Mark(std::uint32_t record, std::byte mark) {
    CheckRecord(record);
    std::vector<std::byte> bytes = RecordBytes(record);
    bytes[0] = mark;
    Store(record, std::move(bytes));
}

void TDbfWriter::Delete(std::uint32_t record) {
    Mark(record, DeletedMark);
}

void TDbfWriter::Undelete(std::uint32_t record) {
    Mark(record, LiveMark);
}

// Lays header, records, end mark, memos and index into the paged files, then commits them
// together. The pending state is cleared only after that succeeds.
void TDbfWriter::Commit(bool sync) {
    if (FPending.empty() && !FReplaced && !FHeaderChanged && !FNewMemoFile)
        return;
    try {
        PutU32(FHeaderBytes, dbfhdr::Records, FCount);
        StampDbfDate(FHeaderBytes, dbfhdr::UpdateDate);
        FDbf->Write(0, FHeaderBytes);
        const std::uint64_t length = FHeader.RecordLength;
        // With a 193-byte header and three 50-byte records the end mark goes to offset 343, and a
        // file cut to size has 344 bytes.
        const std::uint64_t end = FHeader.HeaderLength + FCount * length;
        if (FReplaced) {
            if (!FReplaced->empty())
                FDbf->Write(FHeader.HeaderLength, *FReplaced);
        } else {
            for (const auto& [record, bytes] : FPending)
                FDbf->Write(FHeader.HeaderLength + (record - 1) * length, bytes);
        }
        const std::array<std::byte, 1> eof{FileEnd};
        FDbf->Write(end, eof);
        // Only a replacement can lower the record count; added and changed records never leave a
        // tail to cut off.
        if (FReplaced)
            FDbf->Resize(end + 1);
        if (FNewMemoFile) {
            FDbt->Write(0, *FNewMemoFile);
            FDbt->Resize(FNewMemoFile->size());
        } else if (FMemo) {
            FMemo->Flush();
        }
        if (FMdx && FIndexChanged) {
            // The index is built anew from all records, so this has to run while FPending or
            // FReplaced still holds the changes for AllRecords.
            const std::vector<std::byte> index =
                TDbfMdxBuilder(FHeader, BaseNameOf(FPath)).Build(FTags, AllRecords());
            FMdx->Write(0, index);
            FMdx->Resize(index.size());
        }
        // The memo and index pointers are null for a table without those files.
        TJournal::Commit(FPath, {FDbf.get(), FDbt.get(), FMdx.get()}, sync);
    } catch (...) {
        // Brings memory back in line with the disk, which also means that the pending changes are
        // gone and the caller has to enter them again.
        Rollback();
        throw;
    }
    FPending.clear();
    FReplaced.reset();
    FHeaderChanged = false;
    // From here AllRecords may read the added records from the file.
    FHeader.StoredRecords = FCount;
    // The counters move only once the new index is committed; after a failure FTags comes from the
    // file again.
    if (FMdx && FIndexChanged)
        for (TDbfTagDef& t : FTags)
            ++t.Counter;
    FIndexChanged = false;
    if (FNewMemoFile) {
        FNewMemoFile.reset();
        // The old writer was set up on the former contents, so appending needs a new one that
        // starts from the replaced file.
        FMemo = std::make_unique<TDbfMemoWriter>(*FDbt, FHeader.Memo);
    }
}

// Drops the pending state and loads again, which also restores the record count and autoincrement
// numbers and discards appended memos. The lock stays held throughout.
void TDbfWriter::Rollback() {
    FPending.clear();
    FReplaced.reset();
    FNewMemoFile.reset();
    FHeaderChanged = false;
    FIndexChanged = false;
    Load();
}

} // namespace engine::dbase
