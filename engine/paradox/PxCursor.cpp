#include "engine/paradox/PxCursor.h"

#include "engine/io/Companion.h"
#include "engine/io/File.h"
#include "engine/io/FileLock.h"
#include "engine/io/Journal.h"
#include "engine/io/PathResolve.h"
#include "engine/io/TablePath.h"
#include "engine/io/WriteHooks.h"
#include "engine/paradox/PxCommitted.h"
#include "engine/paradox/PxEncode.h"
#include "engine/paradox/PxFieldMap.h"
#include "engine/paradox/PxLayout.h"
#include "engine/paradox/PxRules.h"
#include "engine/paradox/PxRulesPost.h"
#include "engine/paradox/PxVal.h"
#include "engine/paradox/PxValDesc.h"
#include "engine/paradox/PxWriter.h"
#include "engine/text/CodePage.h"

#include <algorithm>

namespace engine::paradox {

namespace {

UINT16 TableLevel(const TPxHeader& h) {
    int level = h.Level(); // 30, 35, 40, 50, 70
    return static_cast<UINT16>(level / 10);
}

UINT16 StoredCodePage(const TPxHeader& h) {
    if (h.HasExtension && h.CodePageWord != 0)
        return h.CodePageWord;
    return static_cast<UINT16>(TCodePage::ForLanguageDriver(h.LanguageDriver));
}

IDXDesc MakeIdxDesc(const TPxIndexInfo& info) {
    IDXDesc d{};
    CopyName(d.szName, info.Name);
    d.iIndexId = info.Id;
    CopyName(d.szFormat, "BTREE");
    d.bPrimary = info.Primary() ? TRUE16 : FALSE16;
    d.bUnique = info.Unique ? TRUE16 : FALSE16;
    d.bDescending = info.Descending ? TRUE16 : FALSE16;
    d.bMaintained = info.Maintained ? TRUE16 : FALSE16;
    d.bOutofDate = info.OutOfDate ? TRUE16 : FALSE16;
    d.bCaseInsensitive = info.CaseInsensitive ? TRUE16 : FALSE16;
    std::size_t n = std::min<std::size_t>(info.Fields.size(), DBIMAXFLDSINKEY);
    d.iFldsInKey = static_cast<UINT16>(n);
    for (std::size_t i = 0; i < n; ++i) {
        d.aiKeyFld[i] = info.Fields[i];
        d.abDescending[i] =
            i < info.FieldDescending.size() && info.FieldDescending[i] ? TRUE16 : FALSE16;
    }
    d.iKeyLen = info.KeyLength;
    d.iBlockSize = static_cast<UINT16>(std::min<std::uint32_t>(info.BlockSize, 0xFFFF));
    return d;
}

} // namespace

TPxCursor::TPxCursor(std::unique_ptr<TPxTable> table)
    : TDbiCursor(table->Path(), szPARADOX), FTable(std::move(table)) {}

TPxCursor::~TPxCursor() = default;

std::unique_ptr<TPxCursor> TPxCursor::Open(const std::string& tablePath, DBIOpenMode openMode,
                                           DBIShareMode shareMode, const TPasswordSource&) {
    // A protected table opens read-only without asking (see TPxTable::Open).
    std::unique_ptr<TPxCursor> cursor;
    const std::string real = RealTablePath(tablePath).value_or(tablePath);
    // A table found as named, no link, names the others from its own folder.
    const std::string rules = real == tablePath ? tablePath : RulesTablePath(tablePath);
    std::vector<std::byte> stamp = PxReadCommitted(real, [&](auto table) {
        std::unique_ptr<TPxCursor> c(new TPxCursor(std::move(table)));
        c->FillFields();
        if (auto validity = LoadValFile(*c->FTable, rules))
            c->FillValidity(*validity);
        c->UseIndexes(paradox::LoadIndexes(*c->FTable));
        c->NoteProblems();
        c->FReadOnlyNotice = TwinNotice(c->FPath);
        cursor = std::move(c);
    });
    cursor->FHeaderStamp = std::move(stamp);
    cursor->FPathAsGiven = tablePath;
    cursor->FOpenMode = openMode;
    cursor->FShareMode = shareMode;
    cursor->FillProps(tablePath, openMode, shareMode);
    cursor->UseOrder(cursor->DefaultOrder());
    return cursor;
}

void TPxCursor::FillFields() {
    UINT16 offset = 0;
    FFields.clear();
    FFieldNames.clear();
    for (const auto& f : FTable->Fields()) {
        if (MapPxType(f.TypeCode).Physical == fldUNKNOWN)
            throw TEngineError(DBIERR_CORRUPT, FPath + ": field " + std::to_string(f.Number) +
                                                   " has the unknown type code " +
                                                   std::to_string(f.TypeCode));
        FLDDesc d = PxFieldDesc(f, offset);
        offset = static_cast<UINT16>(offset + d.iLen);
        FFields.push_back(d);
        FFieldNames.push_back(f.Name);
    }
}

void TPxCursor::FillValidity(const TPxValidity& validity) {
    FValChecks.clear();
    for (const auto& check : validity.Checks) {
        if (check.FieldNumber < 1 || check.FieldNumber > FFields.size())
            continue; // a check of a field the table no longer has
        FLDDesc& field = FFields[check.FieldNumber - 1u];
        FValChecks.push_back(MakeVchkDesc(check, field));
        field.efldvVchk = fldvHASCHECKS;
    }
    FRefInts.clear();
    for (const auto& constraint : validity.RefIntegrities)
        FRefInts.push_back(MakeRintDesc(constraint, static_cast<UINT16>(FRefInts.size() + 1)));
}

void TPxCursor::FillProps(const std::string& pathAsGiven, DBIOpenMode openMode,
                          DBIShareMode shareMode) {
    const TPxHeader& h = FTable->Header();
    FillCommonProps(pathAsGiven, szPARADOX, shareMode); // a bookmark is the record's position
    CURProps& p = FProps;
    p.bBookMarkStable = FALSE16;
    bool readOnly = openMode == dbiREADONLY || FTable->ReadOnly() || !FReadOnlyNotice.empty();
    p.eOpenMode = readOnly ? dbiREADONLY : dbiREADWRITE;
    p.iSeqNums = 1;
    p.bSoftDeletes = FALSE16;
    p.bDeletedOn = FALSE16;
    p.exltMode = xltFIELD;
    p.iRestrVersion = h.ChangeCount2;
    p.bUniDirectional = FALSE16;
    // A protected table is opened without its password, for reading only.
    p.eprvRights = FTable->Protected() ? prvREADONLY : prvFULL;
    p.iFmlRights =
        FTable->Protected() ? NOFAMRIGHTS : (FORMRIGHTS | RPTRIGHTS | VALRIGHTS | SETRIGHTS);
    p.iPasswords = h.AuxPasswords;
    p.iCodePage = StoredCodePage(h);
    p.bProtected = FTable->Protected() ? TRUE16 : FALSE16;
    p.iTblLevel = TableLevel(h);
    CopyName(p.szLangDriver, h.LanguageDriver);
    p.bFieldMap = FALSE16;
    p.iBlockSize = static_cast<UINT16>(h.BlockSize / 1024);
    p.bStrictRefInt = (h.Flags55 & StrictRefIntFlag) ? TRUE16 : FALSE16;
    p.iFilters = 0;
    p.bTempTable = FALSE16;
    if (FTable->ReadOnly())
        for (auto& f : FFields)
            f.efldrRights = fldrREADONLY;
}

void TPxCursor::UseIndexes(TPxIndexSet indexes) {
    FIndexSet = std::move(indexes);
    FIndexes.clear();
    for (const auto& info : FIndexSet.Indexes())
        FIndexes.push_back(MakeIdxDesc(info));
}

void TPxCursor::NoteProblems() {
    FNotices.clear();
    // The count is settled here, once: every reader of the cursor gets it.
    if (auto problem = FTable->CountProblem())
        FNotices.push_back(*problem);
    for (const TPxIndexInfo& index : FIndexSet.Indexes())
        if (!index.Usable())
            FNotices.push_back(index.Problem + "; the index " + index.Name +
                               " is out of date and not used");
}

int TPxCursor::DefaultOrder() const {
    for (std::size_t i = 0; i < FIndexes.size(); ++i)
        if (FIndexes[i].bPrimary)
            return static_cast<int>(i);
    return -1;
}

void TPxCursor::UseOrder(int index) {
    FOrder = index;
    const IDXDesc* d = index >= 0 ? &FIndexes[static_cast<std::size_t>(index)] : nullptr;
    FProps.bIndexed = d ? TRUE16 : FALSE16;
    FProps.iKeySize = d ? d->iKeyLen : 0;
}

std::optional<IDXDesc> TPxCursor::IndexForField(UINT16 fieldNumber, bool) const {
    const TPxIndexInfo* found = FIndexSet.ForField(fieldNumber);
    if (!found)
        return std::nullopt;
    return FIndexes[static_cast<std::size_t>(found - FIndexSet.Indexes().data())];
}

void TPxCursor::SwitchToIndex(const std::string& indexName) {
    if (indexName.empty()) {
        UseOrder(DefaultOrder());
        return;
    }
    const TPxIndexInfo* found = FIndexSet.Find(indexName);
    if (!found)
        throw TEngineError(DBIERR_NOTFOUND, FPath + ": no index named " + indexName);
    UseIndex(*found);
}

void TPxCursor::SwitchToIndexFields(const std::vector<UINT16>& fieldNumbers) {
    if (fieldNumbers.empty()) {
        UseOrder(DefaultOrder());
        return;
    }
    // As the class library does, a key that begins with the fields orders by them too.
    const TPxIndexInfo* found = FIndexSet.ForFields(fieldNumbers);
    if (!found)
        found = FIndexSet.LeadingFields(fieldNumbers);
    if (!found)
        throw TEngineError(DBIERR_NOTFOUND, FPath + ": no index on the fields asked for");
    UseIndex(*found);
}

void TPxCursor::UseIndex(const TPxIndexInfo& index) {
    if (!index.Usable())
        throw TEngineError(DBIERR_CORRUPT,
                           "the index " + index.Name +
                               " is out of date and cannot be used: " + index.Problem);
    UseOrder(static_cast<int>(&index - FIndexSet.Indexes().data()));
}

const TPxIndexReader* TPxCursor::OpenSecondaryReader() {
    auto i = static_cast<std::size_t>(FOrder);
    const TPxIndexInfo& index = FIndexSet.Indexes()[i];
    // The block chain of a keyed table is already in primary-key order.
    if (index.Primary())
        return nullptr;
    FReaders.resize(FIndexSet.Indexes().size());
    if (!FReaders[i])
        FReaders[i] = std::make_unique<TPxIndexReader>(*FTable, index);
    return FReaders[i].get();
}

std::vector<UINT16> TPxCursor::CurrentKeyFields() const {
    if (FOrder < 0)
        return {};
    const IDXDesc& d = FIndexes[static_cast<std::size_t>(FOrder)];
    return std::vector<UINT16>(d.aiKeyFld, d.aiKeyFld + d.iFldsInKey);
}

void TPxCursor::CatchUp() {
    if (FReloadDue || ReadHeaderStamp() != FHeaderStamp)
        Refresh();
}

UINT32 TPxCursor::RecordCount() const {
    return FTable->RecordCount();
}

template <typename F> void TPxCursor::InView(F&& read) {
    constexpr int Reloads = 3;
    for (int attempt = 0; attempt <= Reloads; ++attempt) {
        if (FReloadDue) {
            Reload();
            FReloadDue = false;
        }
        const std::uint64_t reads = TFile::ReadsMade();
        try {
            read();
            RunWriteHook(TWritePoint::ViewRead, FPath);
            // What the disk gave belongs to the view while the table's stamp
            // is the view's: every commit rewrites the stamp before anything else.
            // Asked through the file the reads went through: a file put in
            // its place later is CatchUp's to find.
            if (TFile::ReadsMade() == reads || PxFileCommitStamp(FTable->File()) == FHeaderStamp)
                return;
        } catch (const TEngineError&) {
            if (ReadHeaderStamp() == FHeaderStamp)
                throw;
        }
        FReloadDue = true; // another process committed since the view was read
    }
    // Others commit faster than the view can be read again: the table's lock
    // holds their commits back for one read. This process holds no lock of
    // the table here, or nobody could have committed in between.
    TFileLock lock(FPath);
    ReplayJournalLocked(FPath);
    Reload();
    FReloadDue = false;
    read();
    RunWriteHook(TWritePoint::ViewRead, FPath);
}

TPxCursor::TPlace TPxCursor::Locate(UINT32 position) {
    if (position >= RecordCount())
        throw TEngineError(DBIERR_OUTOFRANGE,
                           FPath + ": no record " + std::to_string(position + 1));
    if (const TPxIndexReader* reader = SecondaryReader()) {
        const auto& order = reader->Order();
        if (position >= order.size())
            throw TEngineError(DBIERR_CORRUPT, FPath + ": the index " + reader->Index().Name +
                                                   " holds fewer records than the table");
        const TPxRecordRef& ref = order[position];
        FRaw = FTable->ReadRecord(ref.Block, ref.Slot);
        return {FRaw, ref.Block, ref.Slot};
    }
    if (!FScan)
        FScan.emplace(*FTable);
    // The record the scan stands on is not read again: a reader that takes
    // its fields one at a time costs one read per record.
    if (position != FScanPosition) {
        // Unplaced until the move succeeds: a failed read leaves no record.
        const std::int64_t from = FScanPosition;
        FScanPosition = -1;
        bool found;
        if (from >= 0 && position == from + 1) {
            found = FScan->Next();
        } else if (position == 0) {
            // From the start without the block index, whose making reads the
            // whole chain first.
            FScan.emplace(*FTable);
            found = FScan->Next();
        } else {
            found = FScan->Seek(position);
        }
        if (!found) {
            FScan.reset();
            throw TEngineError(DBIERR_CORRUPT, FPath + ": the block chain holds fewer records (" +
                                                   std::to_string(position) +
                                                   ") than the header states (" +
                                                   std::to_string(RecordCount()) + ")");
        }
        FScanPosition = position;
        if (FScan->BufferBytes() != FBufferBytes) {
            FBufferBytes = FScan->BufferBytes();
            FBuffers.Set(FBufferBytes);
        }
    }
    return {FScan->Record(), FScan->Block(), FScan->Slot()};
}

void TPxCursor::ReadRecord(UINT32 position, std::vector<TValue>& values) {
    InView([&] {
        const TPlace at = Locate(position);
        FTable->DecodeRecord(at.Record, at.Block, at.Slot, values);
    });
}

void TPxCursor::ReadFields(UINT32 position, const TFieldMask& mask, std::vector<TValue>& values) {
    InView([&] {
        const TPlace at = Locate(position);
        FTable->DecodeFields(at.Record, mask, at.Block, at.Slot, values);
    });
}

void TPxCursor::ReadField(UINT32 position, std::size_t field, TValue& out) {
    InView([&] {
        const TPlace at = Locate(position);
        FTable->DecodeField(at.Record, field, at.Block, at.Slot, out);
    });
}

TValue TPxCursor::ReadBlob(const TValue& value) {
    if (value.Kind() != TValueKind::Blob)
        return value;
    const TBlobRef& ref = value.AsBlob();
    if (ref.Length == 0)
        return TValue();
    TValue out;
    InView([&] {
        if (ref.Kind == TBlobKind::Memo || ref.Kind == TBlobKind::FormattedMemo)
            out = TValue::Text(FTable->ReadMemo(ref));
        else
            out = TValue::Bytes(FTable->ReadBlob(ref));
    });
    return out;
}

// --- Writing ---------------------------------------------------------------

void TPxCursor::CheckWritable(const char* operation) const {
    CheckNotReadOnly(operation);
}

TPxWriter& TPxCursor::Writer() {
    if (!FWriter) {
        auto rules = std::make_unique<TPxRules>(TPxRules::ForTable(FPathAsGiven));
        FWriter = TPxWriter::Open(FPath);
        FRules = std::move(rules);
    }
    return *FWriter;
}

std::vector<std::byte> TPxCursor::ReadHeaderStamp() const {
    return PxCommitStamp(FPath);
}

namespace {

// The same record: blob handles compare by what they point to, not by where
// the record stands.
bool SameRecord(const std::vector<TValue>& a, const std::vector<TValue>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Kind() == TValueKind::Blob && b[i].Kind() == TValueKind::Blob) {
            const TBlobRef &x = a[i].AsBlob(), &y = b[i].AsBlob();
            if (x.Kind != y.Kind || x.Pointer != y.Pointer || x.Length != y.Length ||
                x.ModNumber != y.ModNumber)
                return false;
        } else if (!(a[i] == b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<UINT32> TPxCursor::Relocate(const std::vector<TValue>& seen) {
    if (seen.size() != FTable->Fields().size())
        return std::nullopt;
    const std::size_t keyFields = FTable->Header().NumKeyFields;
    std::optional<UINT32> found;
    InView([&] {
        found.reset();
        std::optional<std::uint64_t> number;
        if (const TPxIndexInfo* primary = FIndexSet.Primary(); primary && keyFields > 0) {
            std::vector<std::byte> key;
            for (std::size_t i = 0; i < keyFields; ++i) {
                const TPxFieldInfo& f = FTable->Fields()[i];
                std::vector<std::byte> bytes(f.Size);
                EncodeField(f, seen[i], FTable->CodePage(), bytes);
                key.insert(key.end(), bytes.begin(), bytes.end());
            }
            const auto at = TPxIndexReader(*FTable, *primary).Seek(key);
            if (at.Found)
                number = at.Position; // the primary order is the chain's
        } else {
            auto scan = FTable->Scan();
            std::vector<TValue> values;
            while (!number && scan.Next()) {
                scan.ReadRecord(values);
                const bool same =
                    keyFields > 0
                        ? std::equal(values.begin(),
                                     values.begin() + static_cast<std::ptrdiff_t>(keyFields),
                                     seen.begin())
                        : SameRecord(values, seen);
                if (same)
                    number = scan.RecordNumber();
            }
        }
        if (number)
            found = PositionOf(*number);
    });
    return found;
}

std::uint64_t TPxCursor::FindSeen(TPxWriter& writer, UINT32 position,
                                  const std::vector<TValue>& seen) {
    // Unchanged since this cursor read it, the table still has the record at
    // its place.
    if (ReadHeaderStamp() == FHeaderStamp && position < RecordCount()) {
        const TPlace at = Locate(position);
        const auto number = writer.NumberAt(at.Block, at.Slot);
        if (number && (seen.empty() || SameRecord(writer.Read(*number), seen)))
            return *number;
    }
    // Other commits may have moved it: its key finds it again, or in a table
    // without one its values (records that hold the same are the same to the
    // caller).
    const std::size_t keyFields = FTable->Header().NumKeyFields;
    if (seen.size() == FTable->Fields().size()) {
        if (keyFields > 0) {
            const std::vector<TValue> key(seen.begin(),
                                          seen.begin() + static_cast<std::ptrdiff_t>(keyFields));
            const auto number = writer.FindKey(key);
            if (number && SameRecord(writer.Read(*number), seen))
                return *number;
        } else {
            for (std::uint64_t n = 0; n < writer.RecordCount(); ++n)
                if (SameRecord(writer.Read(n), seen))
                    return n;
        }
    }
    throw TEngineError(DBIERR_CONSTRAINT,
                       "Couldn't perform the edit because another user changed the record.");
}

bool TPxCursor::Refresh() {
    try {
        Reload();
        FReloadDue = false;
        return true;
    } catch (const TEngineError&) {
        FReloadDue = true; // the next read tries again
        return false;
    }
}

template <typename F> void TPxCursor::Change(F&& change) {
    FPostedPosition.reset();
    std::optional<std::uint64_t> posted;
    try {
        posted = change();
    } catch (...) {
        // A refusal changes nothing, but a failure part way may have
        // committed: the blocks read before are not trusted either way. The
        // change's own error says more than a failed reading.
        Refresh();
        throw;
    }
    // The change is on disk: what follows only brings the view up to date,
    // and its failure is no failure of the change. The writer's number of
    // the record places it only while the view is the table this commit left.
    if (Refresh() && posted && FHeaderStamp == FWriter->CommitStamp())
        FPostedPosition = PositionOf(*posted);
}

void TPxCursor::InsertRecord(const std::vector<TValue>& values) {
    CheckWritable("insert a record");
    Change([&]() -> std::optional<std::uint64_t> {
        TPxWriter& writer = Writer();
        std::vector<TValue> record = values;
        FRules->ApplyDefaults(record);
        return PostInsert(writer, *FRules, std::move(record));
    });
}

void TPxCursor::ModifyRecord(UINT32 position, const std::vector<TValue>& seen,
                             const std::vector<TValue>& values) {
    CheckWritable("modify a record");
    Change([&]() -> std::optional<std::uint64_t> {
        TPxWriter& writer = Writer();
        return PostModify(
            writer, *FRules, [&](TPxWriter& w) { return FindSeen(w, position, seen); }, values);
    });
}

void TPxCursor::DeleteRecord(UINT32 position, const std::vector<TValue>& seen) {
    CheckWritable("delete a record");
    Change([&]() -> std::optional<std::uint64_t> {
        TPxWriter& writer = Writer();
        PostDelete(writer, *FRules, [&](TPxWriter& w) { return FindSeen(w, position, seen); });
        return std::nullopt;
    });
}

void TPxCursor::Reload() {
    // The table is opened anew before the old one is let go: a failed open
    // leaves the cursor as it was.
    std::unique_ptr<TPxTable> table;
    TPxIndexSet indexes;
    std::vector<std::byte> stamp = PxReadCommitted(FPath, [&](std::unique_ptr<TPxTable> opened) {
        table = std::move(opened);
        table->RecordCount(); // a chain that cannot be counted fails here, before the swap
        indexes = paradox::LoadIndexes(*table);
    });
    const std::string order =
        FOrder >= 0 ? FIndexSet.Indexes()[static_cast<std::size_t>(FOrder)].Name : "";
    FScan.reset();
    FScanPosition = -1;
    FReaders.clear();
    FRaw.clear();
    FBufferBytes = 0;
    FBuffers.Set(0);
    FTable = std::move(table);
    FHeaderStamp = std::move(stamp);
    ++FGeneration;
    UseIndexes(std::move(indexes));
    NoteProblems();
    FillProps(FPathAsGiven, FOpenMode, FShareMode);
    const TPxIndexInfo* index = order.empty() ? nullptr : FIndexSet.Find(order);
    if (index && index->Usable())
        UseIndex(*index);
    else
        UseOrder(order.empty() ? -1 : DefaultOrder());
}

std::optional<UINT32> TPxCursor::PositionOf(std::uint64_t number) {
    if (number >= RecordCount())
        return std::nullopt;
    try {
        const TPxIndexReader* reader = SecondaryReader();
        if (!reader)
            return static_cast<UINT32>(number); // chain order is the order
        TPxTable::TCursor scan(*FTable);
        if (!scan.Seek(number))
            return std::nullopt;
        const auto& refs = reader->Order();
        for (std::size_t i = 0; i < refs.size(); ++i)
            if (refs[i].Block == scan.Block() && refs[i].Slot == scan.Slot())
                // Only what the view's own commit wrote places the record.
                return ReadHeaderStamp() == FHeaderStamp ? std::optional(static_cast<UINT32>(i))
                                                         : std::nullopt;
    } catch (const TEngineError&) {
        // An index that cannot be read cannot place the record either.
    }
    return std::nullopt;
}

} // namespace engine::paradox
