#include "engine/dbase/DbfCopy.h"

#include "engine/EngineError.h"
#include "engine/dbase/DbfCreate.h"
#include "engine/dbase/DbfMdx.h"
#include "engine/dbase/DbfMdxWriter.h"
#include "engine/dbase/DbfMemo.h"
#include "engine/dbase/DbfTable.h"
#include "engine/dbase/DbfWriter.h"
#include "engine/io/File.h"
#include "engine/io/PathResolve.h"

#include <filesystem>

namespace engine::dbase {

namespace {

// A memo as its file holds it: a text memo decoded and encoded again would
// lose the bytes its code page has no character for (images kept in M fields).
TValue StoredMemo(const TDbfTable& table, const TBlobRef& ref) {
    const TDbtFile* memo = table.MemoFile();
    if (!memo)
        return table.ReadBlob(ref); // throws why the memos cannot be read
    std::vector<std::byte> bytes = memo->Read(ref.Pointer);
    return bytes.empty() ? TValue() : TValue::Bytes(bytes);
}

// The tags the header marks on its fields (one per field, named after it),
// for a production index whose file is gone; a note says what was done.
std::vector<TDbfTagDef> TagsOfMarkedFields(const TDbfTable& table, std::string& note) {
    const TDbfHeader& h = table.Header();
    note = table.Path() + ": the production index (.MDX) is missing; ";
    std::vector<TDbfTagDef> tags;
    std::string names;
    try {
        for (const TDbfFieldInfo& f : h.Fields) {
            if (!f.MdxTag)
                continue;
            tags.push_back(MdxTagOnField(h, f.Name, f.Name));
            names += (names.empty() ? "" : ", ") + f.Name;
        }
    } catch (const TEngineError& e) {
        note += std::string("the fields its header marks cannot all have tags (") + e.what() +
                "): the copy has no production index";
        return {};
    }
    if (tags.empty())
        note += "its header marks no field: the copy has no production index";
    else
        note += "the copy has tags made anew on the fields its header marks: " + names;
    return tags;
}

} // namespace

TDbfCopyResult CopyDbfTable(const std::string& source, const std::string& target) {
    auto table = TDbfTable::Open(source);
    const TDbfHeader& h = table->Header();
    TDbfCopyResult result;
    std::vector<TDbfTagDef> tags;
    if (h.MdxFlag) {
        if (const auto mdx = FindCompanion(table->Path(), ".MDX")) {
            tags = MdxTagDefs(TMdxFile(TFile(*mdx)), h);
        } else {
            result.Notes.emplace_back();
            tags = TagsOfMarkedFields(*table, result.Notes.back());
        }
    }
    const auto headerBytes = table->File().ReadAt(0, h.HeaderLength);
    CreateDbfTableLike(target, h, headerBytes, tags);

    try {
        TDbfWriter writer(target);
        std::vector<TValue> values;
        for (std::uint32_t n = 0; n < table->LiveCount(); ++n) {
            const std::uint32_t record = table->LiveRecord(n);
            table->ReadRecord(record, values);
            for (TValue& v : values)
                if (v.Kind() == TValueKind::Blob)
                    v = StoredMemo(*table, v.AsBlob());
            writer.InsertStored(table->RecordBytes(record), values);
            ++result.Records;
        }
        writer.Commit();
    } catch (...) {
        // No half-made copy is left to be taken for the table.
        std::error_code ignored;
        for (const char* ext : {".MDX", ".DBT"})
            if (const auto companion = FindCompanion(target, ext))
                std::filesystem::remove(*companion, ignored);
        std::filesystem::remove(target, ignored);
        throw;
    }
    result.Written.push_back(target);
    for (const char* ext : {".DBT", ".MDX"})
        if (const auto companion = FindCompanion(target, ext))
            result.Written.push_back(*companion);
    return result;
}

} // namespace engine::dbase
