#include "engine/paradox/PxWriter.h"

#include "engine/EngineError.h"
#include "engine/io/File.h"
#include "engine/io/PathResolve.h"
#include "engine/paradox/PxBlobWriter.h"
#include "engine/paradox/PxBlocks.h"
#include "engine/paradox/PxCrypt.h"
#include "engine/paradox/PxEncode.h"
#include "engine/paradox/PxFields.h"
#include "engine/paradox/PxJournal.h"
#include "engine/paradox/PxLock.h"
#include "engine/paradox/PxWriterBytes.h"
#include "engine/paradox/PxWriterFile.h"
#include "engine/text/CodePage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace engine::paradox {

namespace {

std::uint16_t NextOf(std::span<const std::byte> b) {
    return GetU16(b, 0);
}

std::uint32_t CountOf(std::span<const std::byte> b, std::uint16_t recordSize) {
    const auto last = static_cast<std::int16_t>(GetU16(b, 4));
    return last < 0 ? 0 : static_cast<std::uint32_t>(last / recordSize) + 1;
}

void SetCount(std::span<std::byte> b, std::uint16_t recordSize, std::uint32_t count) {
    const int last = (static_cast<int>(count) - 1) * recordSize;
    PutU16(b, 4, static_cast<std::uint16_t>(static_cast<std::int16_t>(last)));
}

std::span<std::byte> RecordIn(std::vector<std::byte>& b, std::uint32_t slot, std::uint16_t size) {
    return std::span(b).subspan(6 + static_cast<std::size_t>(slot) * size, size);
}

int CompareKeys(std::span<const std::byte> a, std::span<const std::byte> b) {
    return a.empty() ? 0 : std::memcmp(a.data(), b.data(), a.size());
}

// Secondary index files of the table (.X*, .Y*), which this writer does not keep.
std::optional<std::string> SecondaryIndexFile(const std::string& tablePath) {
    std::string folder = FolderOf(tablePath);
    const std::string base = UpperAscii(BaseNameOf(tablePath));
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string ext = UpperAscii(ExtensionOf(name));
        if (UpperAscii(BaseNameOf(name)) == base && ext.size() >= 3 &&
            (ext[1] == 'X' || ext[1] == 'Y') &&
            (ext.substr(1, 2) == "XG" || ext.substr(1, 2) == "YG" ||
             std::isdigit(static_cast<unsigned char>(ext[2]))))
            return entry.path().string();
    }
    return std::nullopt;
}

std::string CompanionPath(const std::string& tablePath, const char* upperExt,
                          const char* lowerExt) {
    if (auto found = FindCompanion(tablePath, upperExt))
        return *found;
    const std::string ext = ExtensionOf(tablePath);
    const std::string base = tablePath.substr(0, tablePath.size() - ext.size());
    return base + (ext == ".db" ? lowerExt : upperExt);
}

// Graphic and OLE blobs carry a kind and the payload length before the data.
std::vector<std::byte> WithPrefix(std::uint8_t typeCode, std::vector<std::byte> data) {
    if (typeCode != fldtype::Graphic && typeCode != fldtype::Ole)
        return data;
    std::vector<std::byte> out(8 + data.size());
    PutU32(out, 0, typeCode == fldtype::Graphic ? 0x01000001u : 0x02000001u);
    PutU32(out, 4, static_cast<std::uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), out.begin() + 8);
    return out;
}

} // namespace

std::unique_ptr<TPxWriter> TPxWriter::Open(const std::string& path) {
    const auto found = ResolvePath(path);
    if (!found)
        throw TEngineError(DBIERR_NOSUCHFILE, path + ": no such table");
    if (auto lock = ForeignLockFile(*found))
        throw TEngineError(DBIERR_LOCKED, *found + ": in use by other software (" +
                                              FileNameOf(*lock) + "); it can only be read");
    if (auto index = SecondaryIndexFile(*found))
        throw TEngineError(DBIERR_NOTSUPPORTED,
                           *found + ": the secondary index " + FileNameOf(*index) +
                               " would not be kept up to date; the table can only be read");
    ReplayPxJournal(*found);
    std::unique_ptr<TPxWriter> writer(new TPxWriter(*found));
    TPxLock lock(*found);
    writer->Load();
    return writer;
}

TPxWriter::TPxWriter(std::string path) : FPath(std::move(path)) {}

TPxWriter::~TPxWriter() {
    if (FBatch) {
        try {
            Rollback();
        } catch (...) {
        }
    }
}

void TPxWriter::Load() {
    FDb.reset();
    FPx.reset();
    FMb.reset();
    FBlobs.reset();
    {
        TFile file(FPath);
        FHeader = ReadPxHeader(file);
    }
    if (!FHeader.IsTable())
        throw TEngineError(DBIERR_UNKNOWNTBLTYPE, FPath + ": a Paradox index file, not a table");
    FHeaderBytes = FHeader.Raw;
    FHeaderBytes.resize(FHeader.HeaderSize, std::byte{0});
    FCodePage = &TCodePage::Get(FHeader.CodePage);
    FDb = std::make_unique<TPxPagedFile>(FPath);
    LoadChain();
    LoadIndex();
}

void TPxWriter::LoadChain() {
    TFile file(FPath);
    TPxBlockReader reader(file, FHeader);
    TPxChainWalk walk(reader, FHeader);
    std::vector<std::byte> buffer;
    TPxBlock block;
    FChain.clear();
    std::uint64_t records = 0;
    std::uint16_t highest = 0;
    std::vector<bool> used(static_cast<std::size_t>(reader.PhysicalBlocks()) + 1, false);
    while (walk.Next(buffer, block)) {
        TBlockInfo info;
        info.Number = block.Number;
        info.Count = block.Count;
        if (block.Count > 0) {
            const auto key = KeyOf(block.Record(0, FHeader.RecordSize));
            info.FirstKey.assign(key.begin(), key.end());
        }
        records += block.Count;
        highest = std::max(highest, block.Number);
        used[block.Number] = true;
        FChain.push_back(std::move(info));
    }
    if (records != FHeader.NumRecords)
        throw TEngineError(DBIERR_CORRUPT, FPath + ": the header counts " +
                                               std::to_string(FHeader.NumRecords) +
                                               " records, the blocks hold " +
                                               std::to_string(records) +
                                               "; the table must be repaired before a change");
    // Empty blocks in the chain would confuse the key search; they are freed
    // at the first change.
    FFree.clear();
    for (std::uint16_t n = FHeader.FirstFreeBlock; n != 0 && n < used.size() && !used[n];) {
        used[n] = true;
        FFree.push_back(n);
        highest = std::max(highest, n);
        n = NextOf(reader.Read(n, buffer).Data);
    }
    FFileBlocks = std::max(FHeader.FileBlocks, highest);
}

void TPxWriter::LoadIndex() {
    FPxTemplate.clear();
    FPxImage = {};
    FPxKey = 0;
    if (FHeader.NumKeyFields == 0)
        return;
    const std::string path = CompanionPath(FPath, ".PX", ".px");
    try {
        TFile file(path);
        TPxHeader px = ReadPxHeader(file);
        if (px.FileType == TPxFileType::PrimaryIndex && px.RecordSize == KeySize() + 6) {
            FPxTemplate = px.Raw;
            FPxTemplate.resize(px.HeaderSize, std::byte{0});
            FPxKey = px.Encryption1;
            FPxImage.Header = FPxTemplate;
            TPxBlockReader reader(file, px);
            std::vector<std::byte> buffer;
            const auto blocks = std::min(px.FileBlocks, reader.PhysicalBlocks());
            for (std::uint16_t n = 1; n <= blocks; ++n) {
                reader.Read(n, buffer);
                FPxImage.Blocks.push_back(buffer);
            }
        }
    } catch (const TEngineError&) {
        FPxImage = {}; // missing or unreadable: written anew
    }
    if (FPxTemplate.empty())
        FPxTemplate = PxIndexHeaderFor(FHeader);
    FPx = std::make_unique<TPxPagedFile>(path);
}

std::size_t TPxWriter::KeySize() const {
    std::size_t size = 0;
    for (std::size_t i = 0; i < FHeader.NumKeyFields; ++i)
        size += FHeader.Fields[i].Size;
    return size;
}

std::span<const std::byte> TPxWriter::KeyOf(std::span<const std::byte> record) const {
    return record.first(KeySize());
}

void TPxWriter::Begin() {
    FLock = std::make_unique<TPxLock>(FPath);
    try {
        bool reload = ReplayPxJournalLocked(FPath);
        if (!reload) {
            // Another process's commit always rewrites the header (its change counter).
            std::vector<std::byte> disk(FHeaderBytes.size());
            FDb->Read(0, disk);
            reload = disk != FHeaderBytes;
        }
        if (reload)
            Load();
    } catch (...) {
        FLock.reset();
        throw;
    }
}

void TPxWriter::Commit() {
    WriteHeader();
    if (FHeader.NumKeyFields > 0)
        WriteIndex();
    TPxJournal::Commit(FPath, {FDb.get(), FPx.get(), FMb.get()}, FSync);
    FLock.reset();
}

void TPxWriter::Rollback() {
    try {
        Load();
    } catch (...) {
        FLock.reset();
        throw;
    }
    FLock.reset();
}

template <class F> auto TPxWriter::Change(F&& f) {
    const bool own = !FBatch;
    if (own)
        Begin();
    try {
        auto result = f();
        if (own)
            Commit();
        return result;
    } catch (...) {
        FBatch = false;
        Rollback();
        throw;
    }
}

void TPxWriter::BeginBatch() {
    if (FBatch)
        throw TEngineError(DBIERR_INVALIDPARAM, FPath + ": a batch is open already");
    Begin();
    FBatch = true;
}

void TPxWriter::CommitBatch() {
    if (!FBatch)
        return;
    FBatch = false;
    try {
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

void TPxWriter::RollbackBatch() {
    if (!FBatch)
        return;
    FBatch = false;
    Rollback();
}

std::vector<std::byte> TPxWriter::ReadBlock(std::uint16_t number) const {
    std::vector<std::byte> b(FHeader.BlockSize);
    FDb->Read(FHeader.HeaderSize + static_cast<std::uint64_t>(number - 1) * FHeader.BlockSize, b);
    if (const std::uint32_t key = FHeader.EncryptionKey(); key != 0)
        TPxCrypt::DecryptBlock(b, key, number);
    if (CountOf(b, FHeader.RecordSize) > Capacity())
        throw TEngineError(DBIERR_CORRUPT,
                           FPath + ": block " + std::to_string(number) + " claims too many records");
    return b;
}

void TPxWriter::WriteBlock(std::uint16_t number, std::vector<std::byte> block) {
    if (const std::uint32_t key = FHeader.EncryptionKey(); key != 0)
        TPxCrypt::EncryptBlock(block, key, number);
    FDb->Write(FHeader.HeaderSize + static_cast<std::uint64_t>(number - 1) * FHeader.BlockSize,
               block);
}

std::uint16_t TPxWriter::AllocateBlock() {
    if (!FFree.empty()) {
        const std::uint16_t n = FFree.front();
        FFree.erase(FFree.begin());
        return n;
    }
    if (FFileBlocks == 0xFFFF)
        throw TEngineError(DBIERR_WRITEFAILED, FPath + ": the table is full");
    return ++FFileBlocks;
}

void TPxWriter::FreeBlock(std::uint16_t number) {
    std::vector<std::byte> b(FHeader.BlockSize, std::byte{0});
    PutU16(b, 0, FFree.empty() ? 0 : FFree.front());
    SetCount(b, FHeader.RecordSize, 0);
    WriteBlock(number, std::move(b));
    FFree.insert(FFree.begin(), number);
}

TPxWriter::TPlace TPxWriter::Locate(std::uint64_t number) const {
    if (number >= FHeader.NumRecords)
        throw TEngineError(DBIERR_NOTFOUND, FPath + ": there is no record " +
                                                std::to_string(number + 1));
    for (std::size_t i = 0; i < FChain.size(); ++i) {
        if (number < FChain[i].Count)
            return {i, static_cast<std::uint32_t>(number)};
        number -= FChain[i].Count;
    }
    throw TEngineError(DBIERR_CORRUPT, FPath + ": the blocks hold fewer records than counted");
}

std::uint64_t TPxWriter::NumberOf(const TPlace& place) const {
    std::uint64_t n = place.Slot;
    for (std::size_t i = 0; i < place.Chain; ++i)
        n += FChain[i].Count;
    return n;
}

TPxWriter::TPlace TPxWriter::FindPlace(std::span<const std::byte> key, bool& found) {
    found = false;
    if (FChain.empty())
        return {};
    // The last block whose first key is not above the key. Empty blocks have
    // no first key; only tables written by other software have them in the
    // chain, and those are searched one block after another.
    std::size_t lo = 0;
    const bool empties = std::any_of(FChain.begin(), FChain.end(),
                                     [](const TBlockInfo& b) { return b.Count == 0; });
    if (!empties) {
        const auto it = std::upper_bound(FChain.begin(), FChain.end(), key,
                                         [](std::span<const std::byte> k, const TBlockInfo& b) {
                                             return CompareKeys(k, b.FirstKey) < 0;
                                         });
        lo = it == FChain.begin() ? 0 : static_cast<std::size_t>(it - FChain.begin() - 1);
    } else {
        bool any = false;
        for (std::size_t i = 0; i < FChain.size(); ++i) {
            if (FChain[i].Count == 0)
                continue;
            if (!any || CompareKeys(FChain[i].FirstKey, key) <= 0)
                lo = i;
            any = true;
            if (CompareKeys(FChain[i].FirstKey, key) > 0)
                break;
        }
    }
    auto b = ReadBlock(FChain[lo].Number);
    std::uint32_t first = 0, last = FChain[lo].Count;
    while (first < last) {
        const std::uint32_t mid = first + (last - first) / 2;
        if (CompareKeys(key, KeyOf(RecordIn(b, mid, FHeader.RecordSize))) > 0)
            first = mid + 1;
        else
            last = mid;
    }
    found = first < FChain[lo].Count &&
            CompareKeys(key, KeyOf(RecordIn(b, first, FHeader.RecordSize))) == 0;
    return {lo, first};
}

void TPxWriter::RefreshFirstKey(std::size_t chain, const std::vector<std::byte>& block) {
    TBlockInfo& info = FChain[chain];
    if (info.Count == 0) {
        info.FirstKey.clear();
        return;
    }
    const auto key = KeyOf(std::span(block).subspan(6, FHeader.RecordSize));
    info.FirstKey.assign(key.begin(), key.end());
}

TPxWriter::TPlace TPxWriter::InsertAt(TPlace place, std::span<const std::byte> record) {
    const std::uint16_t rs = FHeader.RecordSize;
    const bool atEnd = FChain.empty() ||
                       (place.Chain + 1 == FChain.size() && place.Slot == FChain.back().Count);
    if (FChain.empty() || (atEnd && FChain.back().Count >= Capacity())) {
        // A fresh block at the end of the chain.
        const std::uint16_t n = AllocateBlock();
        const std::uint16_t prev = FChain.empty() ? 0 : FChain.back().Number;
        std::vector<std::byte> b(FHeader.BlockSize, std::byte{0});
        PutU16(b, 2, prev);
        SetCount(b, rs, 0);
        WriteBlock(n, std::move(b));
        if (prev != 0) {
            auto p = ReadBlock(prev);
            PutU16(p, 0, n);
            WriteBlock(prev, std::move(p));
        }
        FChain.push_back({n, 0, {}});
        place = {FChain.size() - 1, 0};
    }
    TBlockInfo& info = FChain[place.Chain];
    auto b = ReadBlock(info.Number);
    const std::uint32_t count = info.Count;
    if (count < Capacity()) {
        auto* base = b.data() + 6;
        std::memmove(base + static_cast<std::size_t>(place.Slot + 1) * rs,
                     base + static_cast<std::size_t>(place.Slot) * rs,
                     static_cast<std::size_t>(count - place.Slot) * rs);
        std::copy(record.begin(), record.end(), RecordIn(b, place.Slot, rs).begin());
        SetCount(b, rs, count + 1);
        info.Count = count + 1;
        if (place.Slot == 0)
            RefreshFirstKey(place.Chain, b);
        WriteBlock(info.Number, std::move(b));
        ++FHeader.NumRecords;
        return place;
    }
    // Full: the upper half moves to a new block after this one.
    const std::uint32_t half = count / 2;
    const std::uint16_t n = AllocateBlock();
    const std::uint16_t next = NextOf(b);
    std::vector<std::byte> nb(FHeader.BlockSize, std::byte{0});
    PutU16(nb, 0, next);
    PutU16(nb, 2, info.Number);
    std::copy_n(b.begin() + 6 + static_cast<std::ptrdiff_t>(half) * rs,
                static_cast<std::size_t>(count - half) * rs, nb.begin() + 6);
    SetCount(nb, rs, count - half);
    std::fill(b.begin() + 6 + static_cast<std::ptrdiff_t>(half) * rs, b.end(), std::byte{0});
    SetCount(b, rs, half);
    PutU16(b, 0, n);
    const std::uint16_t number = info.Number;
    info.Count = half;
    WriteBlock(number, std::move(b));
    TBlockInfo added{n, count - half, {}};
    const auto firstOfNew = KeyOf(std::span(nb).subspan(6, rs));
    added.FirstKey.assign(firstOfNew.begin(), firstOfNew.end());
    WriteBlock(n, std::move(nb));
    if (next != 0) {
        auto nx = ReadBlock(next);
        PutU16(nx, 2, n);
        WriteBlock(next, std::move(nx));
    }
    FChain.insert(FChain.begin() + static_cast<std::ptrdiff_t>(place.Chain + 1), std::move(added));
    const TPlace target =
        place.Slot <= half ? place : TPlace{place.Chain + 1, place.Slot - half};
    return InsertAt(target, record);
}

void TPxWriter::Unlink(std::size_t chain) {
    const std::uint16_t prev = chain > 0 ? FChain[chain - 1].Number : 0;
    const std::uint16_t next = chain + 1 < FChain.size() ? FChain[chain + 1].Number : 0;
    if (prev != 0) {
        auto p = ReadBlock(prev);
        PutU16(p, 0, next);
        WriteBlock(prev, std::move(p));
    }
    if (next != 0) {
        auto nx = ReadBlock(next);
        PutU16(nx, 2, prev);
        WriteBlock(next, std::move(nx));
    }
    const std::uint16_t number = FChain[chain].Number;
    FChain.erase(FChain.begin() + static_cast<std::ptrdiff_t>(chain));
    FreeBlock(number);
}

void TPxWriter::MoveAll(std::size_t from, std::size_t into) {
    const std::uint16_t rs = FHeader.RecordSize;
    auto src = ReadBlock(FChain[from].Number);
    auto dst = ReadBlock(FChain[into].Number);
    const std::uint32_t moved = FChain[from].Count, had = FChain[into].Count;
    std::copy_n(src.begin() + 6, static_cast<std::size_t>(moved) * rs,
                dst.begin() + 6 + static_cast<std::ptrdiff_t>(had) * rs);
    SetCount(dst, rs, had + moved);
    FChain[into].Count = had + moved;
    RefreshFirstKey(into, dst);
    WriteBlock(FChain[into].Number, std::move(dst));
    FChain[from].Count = 0;
    Unlink(from);
}

void TPxWriter::JoinIfSparse(std::size_t chain) {
    const std::uint32_t limit = std::max<std::uint32_t>(1, Capacity() * 3 / 4);
    if (chain + 1 < FChain.size() && FChain[chain].Count + FChain[chain + 1].Count <= limit)
        MoveAll(chain + 1, chain);
    else if (chain > 0 && FChain[chain - 1].Count + FChain[chain].Count <= limit)
        MoveAll(chain, chain - 1);
}

void TPxWriter::RemoveAt(TPlace place) {
    const std::uint16_t rs = FHeader.RecordSize;
    TBlockInfo& info = FChain[place.Chain];
    auto b = ReadBlock(info.Number);
    const std::uint32_t count = info.Count;
    auto* base = b.data() + 6;
    std::memmove(base + static_cast<std::size_t>(place.Slot) * rs,
                 base + static_cast<std::size_t>(place.Slot + 1) * rs,
                 static_cast<std::size_t>(count - place.Slot - 1) * rs);
    std::fill_n(base + static_cast<std::size_t>(count - 1) * rs, rs, std::byte{0});
    SetCount(b, rs, count - 1);
    info.Count = count - 1;
    RefreshFirstKey(place.Chain, b);
    WriteBlock(info.Number, std::move(b));
    --FHeader.NumRecords;
    if (info.Count > 0) {
        JoinIfSparse(place.Chain);
    } else if (FChain.size() == 1) {
        const std::uint16_t number = info.Number;
        FChain.clear();
        FreeBlock(number);
    } else if (place.Chain == 0) {
        MoveAll(1, 0); // the chain keeps its first block
    } else {
        Unlink(place.Chain);
    }
}

TPxBlobWriter& TPxWriter::Blobs() {
    if (!FBlobs) {
        FMb = std::make_unique<TPxPagedFile>(CompanionPath(FPath, ".MB", ".mb"));
        FBlobs = std::make_unique<TPxBlobWriter>(*FMb, FHeader.EncryptionKey());
    }
    return *FBlobs;
}

std::vector<std::byte> TPxWriter::BuildRecord(const std::vector<TValue>& values,
                                              std::span<const std::byte> old) {
    if (values.size() != FHeader.Fields.size())
        throw TEngineError(DBIERR_INVALIDPARAM, FPath + ": " + std::to_string(values.size()) +
                                                    " values for " +
                                                    std::to_string(FHeader.Fields.size()) +
                                                    " fields");
    std::vector<std::byte> record(FHeader.RecordSize, std::byte{0});
    for (std::size_t i = 0; i < values.size(); ++i) {
        const TPxFieldInfo& f = FHeader.Fields[i];
        const TValue& v = values[i];
        auto out = std::span(record).subspan(f.Offset, f.Size);
        if (IsBlobType(f.TypeCode)) {
            const bool kinds = v.IsNull() || v.Kind() == TValueKind::Text ||
                               v.Kind() == TValueKind::Bytes || v.Kind() == TValueKind::Blob;
            if (!kinds || (v.Kind() == TValueKind::Text && f.TypeCode != fldtype::Memo &&
                           f.TypeCode != fldtype::FmtMemo))
                throw TEngineError(DBIERR_INVALIDPARAM,
                                   "Field '" + f.Name + "': not a value for a blob field");
            if (v.Kind() == TValueKind::Blob) {
                if (old.empty())
                    throw TEngineError(DBIERR_INVALIDPARAM,
                                       "Field '" + f.Name + "': a blob handle names no value here");
                std::copy_n(old.begin() + f.Offset, f.Size, out.begin());
            }
            continue;
        }
        if (f.TypeCode == fldtype::AutoInc && v.IsNull()) {
            if (!old.empty()) {
                std::copy_n(old.begin() + f.Offset, f.Size, out.begin());
            } else {
                if (FHeader.AutoInc >= 0x7FFFFFFF)
                    throw TEngineError(DBIERR_WRITEFAILED,
                                       "Field '" + f.Name + "': no auto-increment values left");
                EncodeField(f, TValue::Int(++FHeader.AutoInc), *FCodePage, out);
            }
            continue;
        }
        EncodeField(f, v, *FCodePage, out);
        if (f.TypeCode == fldtype::AutoInc && v.AsInt() > static_cast<std::int64_t>(FHeader.AutoInc))
            FHeader.AutoInc = static_cast<std::uint32_t>(v.AsInt());
    }
    return record;
}

void TPxWriter::PlaceBlobs(const std::vector<TValue>& values, std::vector<std::byte>& record,
                           std::span<const std::byte>) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const TPxFieldInfo& f = FHeader.Fields[i];
        const TValue& v = values[i];
        if (!IsBlobType(f.TypeCode) || v.Kind() == TValueKind::Blob)
            continue;
        auto out = std::span(record).subspan(f.Offset, f.Size);
        std::vector<std::byte> data;
        if (v.Kind() == TValueKind::Text) {
            const std::string bytes = FCodePage->FromUtf8(v.AsText());
            data.resize(bytes.size());
            std::memcpy(data.data(), bytes.data(), bytes.size());
        } else if (v.Kind() == TValueKind::Bytes) {
            data.assign(v.AsBytes().begin(), v.AsBytes().end());
        }
        if (data.empty()) {
            std::fill(out.begin(), out.end(), std::byte{0});
            continue;
        }
        data = WithPrefix(f.TypeCode, std::move(data));
        if (data.size() <= f.Size - 10u) {
            EncodeBlobPart(f, data, 0, 0, out);
        } else {
            const auto placed = Blobs().Write(data);
            EncodeBlobPart(f, data, placed.Pointer, placed.ModNumber, out);
        }
    }
}

void TPxWriter::FreeBlobs(std::span<const std::byte> record, std::span<const std::byte> keep) {
    for (const TPxFieldInfo& f : FHeader.Fields) {
        if (!IsBlobType(f.TypeCode))
            continue;
        const std::size_t at = f.Offset + f.Size - 10u;
        const std::uint32_t pointer = GetU32(record, at);
        if (pointer == 0 || (!keep.empty() && GetU32(keep, at) == pointer))
            continue;
        Blobs().Free(pointer);
    }
}

std::uint64_t TPxWriter::InsertRecord(std::vector<std::byte> record) {
    if (FHeader.NumKeyFields == 0) {
        const TPlace end =
            FChain.empty() ? TPlace{} : TPlace{FChain.size() - 1, FChain.back().Count};
        return NumberOf(InsertAt(end, record));
    }
    bool found = false;
    const TPlace place = FindPlace(KeyOf(record), found);
    if (found)
        throw TEngineError(DBIERR_CONSTRAINT, "Key violation.");
    return NumberOf(InsertAt(place, record));
}

std::uint64_t TPxWriter::Insert(const std::vector<TValue>& values) {
    return Change([&] {
        auto record = BuildRecord(values, {});
        if (FHeader.NumKeyFields > 0) {
            bool found = false;
            FindPlace(KeyOf(record), found);
            if (found)
                throw TEngineError(DBIERR_CONSTRAINT, "Key violation.");
        }
        PlaceBlobs(values, record, {});
        return InsertRecord(std::move(record));
    });
}

std::uint64_t TPxWriter::Modify(std::uint64_t number, const std::vector<TValue>& values) {
    return Change([&] {
        const TPlace place = Locate(number);
        auto block = ReadBlock(FChain[place.Chain].Number);
        const auto oldSpan = RecordIn(block, place.Slot, FHeader.RecordSize);
        const std::vector<std::byte> old(oldSpan.begin(), oldSpan.end());
        auto record = BuildRecord(values, old);
        const bool moves = CompareKeys(KeyOf(record), KeyOf(old)) != 0;
        if (moves) {
            bool found = false;
            FindPlace(KeyOf(record), found);
            if (found)
                throw TEngineError(DBIERR_CONSTRAINT, "Key violation.");
        }
        PlaceBlobs(values, record, old);
        FreeBlobs(old, record);
        if (!moves) {
            std::copy(record.begin(), record.end(),
                      RecordIn(block, place.Slot, FHeader.RecordSize).begin());
            WriteBlock(FChain[place.Chain].Number, std::move(block));
            return number;
        }
        RemoveAt(place);
        return InsertRecord(std::move(record));
    });
}

void TPxWriter::Delete(std::uint64_t number) {
    Change([&] {
        const TPlace place = Locate(number);
        auto block = ReadBlock(FChain[place.Chain].Number);
        FreeBlobs(RecordIn(block, place.Slot, FHeader.RecordSize), {});
        RemoveAt(place);
        return 0;
    });
}

void TPxWriter::AppendRecord(std::vector<std::byte> record, bool newBlock) {
    if (FHeader.NumKeyFields > 0 && FHeader.NumRecords > 0) {
        auto last = ReadBlock(FChain.back().Number);
        const auto lastKey = KeyOf(RecordIn(last, FChain.back().Count - 1, FHeader.RecordSize));
        if (CompareKeys(KeyOf(record), lastKey) <= 0) {
            InsertRecord(std::move(record));
            return;
        }
    }
    if (newBlock && !FChain.empty() && FChain.back().Count > 0) {
        const std::uint16_t n = AllocateBlock();
        const std::uint16_t prev = FChain.back().Number;
        std::vector<std::byte> b(FHeader.BlockSize, std::byte{0});
        PutU16(b, 2, prev);
        SetCount(b, FHeader.RecordSize, 0);
        WriteBlock(n, std::move(b));
        auto p = ReadBlock(prev);
        PutU16(p, 0, n);
        WriteBlock(prev, std::move(p));
        FChain.push_back({n, 0, {}});
    }
    const TPlace end = FChain.empty() ? TPlace{} : TPlace{FChain.size() - 1, FChain.back().Count};
    InsertAt(end, record);
}

void TPxWriter::Append(const std::vector<TValue>& values, bool newBlock) {
    Change([&] {
        auto record = BuildRecord(values, {});
        PlaceBlobs(values, record, {});
        AppendRecord(std::move(record), newBlock);
        return 0;
    });
}

void TPxWriter::AppendRaw(std::span<const std::byte> record,
                          const std::vector<std::vector<std::byte>>& blobs, bool newBlock) {
    Change([&] {
        if (record.size() != FHeader.RecordSize)
            throw TEngineError(DBIERR_INVALIDPARAM,
                               FPath + ": a record of " + std::to_string(record.size()) + " bytes");
        std::vector<std::byte> copy(record.begin(), record.end());
        for (std::size_t i = 0; i < FHeader.Fields.size() && i < blobs.size(); ++i) {
            const TPxFieldInfo& f = FHeader.Fields[i];
            if (!IsBlobType(f.TypeCode))
                continue;
            const std::size_t at = f.Offset + f.Size - 10u;
            if (blobs[i].empty()) {
                if (GetU32(copy, at) != 0) // pointing into the other table's blob file
                    std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(f.Offset), f.Size,
                                std::byte{0});
                continue;
            }
            const auto placed = Blobs().Write(blobs[i]);
            PutU32(copy, at, placed.Pointer);
            PutU32(copy, at + 4, static_cast<std::uint32_t>(blobs[i].size()));
            PutU16(copy, at + 8, placed.ModNumber);
        }
        AppendRecord(std::move(copy), newBlock);
        return 0;
    });
}

std::optional<std::uint64_t> TPxWriter::FindKey(const std::vector<TValue>& keyValues) {
    if (FHeader.NumKeyFields == 0 || keyValues.size() != FHeader.NumKeyFields)
        throw TEngineError(DBIERR_INVALIDPARAM,
                           FPath + ": " + std::to_string(keyValues.size()) + " key values for a key of " +
                               std::to_string(FHeader.NumKeyFields) + " fields");
    std::vector<std::byte> key(KeySize());
    for (std::size_t i = 0; i < keyValues.size(); ++i) {
        const TPxFieldInfo& f = FHeader.Fields[i];
        EncodeField(f, keyValues[i], *FCodePage, std::span(key).subspan(f.Offset, f.Size));
    }
    bool found = false;
    const TPlace place = FindPlace(key, found);
    if (!found)
        return std::nullopt;
    return NumberOf(place);
}

std::vector<std::byte> TPxWriter::ReadRecordBytes(std::uint64_t number) {
    const TPlace place = Locate(number);
    auto block = ReadBlock(FChain[place.Chain].Number);
    const auto r = RecordIn(block, place.Slot, FHeader.RecordSize);
    return std::vector<std::byte>(r.begin(), r.end());
}

std::vector<TValue> TPxWriter::Read(std::uint64_t number) {
    const auto record = ReadRecordBytes(number);
    std::vector<TValue> values;
    DecodeRecord(FHeader.Fields, record, *FCodePage, values);
    return values;
}

void TPxWriter::WriteHeader() {
    auto& h = FHeaderBytes;
    FHeader.UsedBlocks = static_cast<std::uint16_t>(FChain.size());
    FHeader.FileBlocks = FFileBlocks;
    FHeader.FirstBlock = FChain.empty() ? 0 : FChain.front().Number;
    FHeader.LastBlock = FChain.empty() ? 0 : FChain.back().Number;
    FHeader.MaxBlocks = FFileBlocks;
    FHeader.FirstFreeBlock = FFree.empty() ? 0 : FFree.front();
    PutU32(h, hdr::NumRecords, FHeader.NumRecords);
    PutU16(h, hdr::UsedBlocks, FHeader.UsedBlocks);
    PutU16(h, hdr::FileBlocks, FHeader.FileBlocks);
    PutU16(h, hdr::FirstBlock, FHeader.FirstBlock);
    PutU16(h, hdr::LastBlock, FHeader.LastBlock);
    PutU16(h, hdr::MaxBlocks, FHeader.MaxBlocks);
    PutU16(h, hdr::FirstFree, FHeader.FirstFreeBlock);
    PutU32(h, hdr::AutoInc, FHeader.AutoInc);
    // Tells other processes of this program that the table changed.
    PutU16(h, hdr::ChangeCounter, static_cast<std::uint16_t>(GetU16(h, hdr::ChangeCounter) + 1));
    FHeader.Raw = h;
    FDb->Write(0, h);
}

void TPxWriter::WriteIndex() {
    std::vector<TPxTreeEntry> leaves;
    leaves.reserve(FChain.size());
    for (const TBlockInfo& b : FChain)
        if (b.Count > 0)
            leaves.push_back({b.FirstKey, b.Number, b.Count});
    TPxTreeImage image = BuildIndexTree(FPxTemplate, leaves,
                                        static_cast<std::uint8_t>(FHeaderBytes[hdr::ChangeCount1]));
    const std::uint16_t headerSize = GetU16(image.Header, hdr::HeaderSize);
    const std::uint32_t blockSize = static_cast<std::uint8_t>(image.Header[hdr::BlockCode]) * 1024u;
    if (image.Header != FPxImage.Header || FPx->Size() < headerSize)
        FPx->Write(0, image.Header);
    for (std::size_t i = 0; i < image.Blocks.size(); ++i) {
        if (i < FPxImage.Blocks.size() && FPxImage.Blocks[i] == image.Blocks[i])
            continue;
        std::vector<std::byte> stored = image.Blocks[i];
        if (FPxKey != 0)
            TPxCrypt::EncryptBlock(stored, FPxKey, static_cast<std::uint32_t>(i + 1));
        FPx->Write(headerSize + static_cast<std::uint64_t>(i) * blockSize, stored);
    }
    const std::uint64_t size = headerSize + static_cast<std::uint64_t>(image.Blocks.size()) * blockSize;
    if (FPx->Size() != size)
        FPx->Resize(size);
    FPxTemplate = image.Header;
    FPxImage = std::move(image);
}

} // namespace engine::paradox
