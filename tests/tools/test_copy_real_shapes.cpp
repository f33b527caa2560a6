// `morkaline-db copy` of shapes real tables have that the writer's own tables
// did not: an index a restructure left behind, indexes on key fields, a
// dBASE header that flags a missing production index, stored numbers the
// writer would not write.

#include "engine/dbase/DbfCreate.h"
#include "engine/dbase/DbfLayout.h"
#include "engine/dbase/DbfMdx.h"
#include "engine/dbase/DbfTable.h"
#include "engine/dbase/DbfWriter.h"
#include "engine/dbase/test_dbfwrite_support.h"
#include "engine/io/PathResolve.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxIndexReader.h"
#include "engine/paradox/PxTable.h"
#include "engine/paradox/test_px_lines_support.h"
#include "engine/paradox/test_px_stale_support.h"
#include "engine/paradox/test_pxlib_peer.h"
#include "engine/paradox/test_pxwrite_support.h"
#include "engine/test_px_support.h"
#include "tools/morkaline-db/Commands.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace engine;
using namespace engine::paradox;
using namespace morkalinedb;

namespace {

struct TRun {
    int Code;
    std::string Out;
    std::string Err;
};

TRun Copy(const std::string& source, const std::string& target) {
    std::ostringstream out, err;
    const int code = RunCommandLine({"copy", source, target}, out, err);
    return {code, out.str(), err.str()};
}

// Every record's bytes, delete flag first.
std::vector<std::string> DbfRecords(const std::string& path) {
    auto table = engine::dbase::TDbfTable::Open(path);
    std::vector<std::string> out;
    for (std::uint32_t r = 1; r <= table->PhysicalCount(); ++r) {
        const auto bytes = table->RecordBytes(r);
        out.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return out;
}

// PARTS (level 4 or 7): NAME C, QTY N, OK L, with tags on NAME and QTY.
std::string MakeParts(const pxtest::TTempDir& dir, int level) {
    engine::dbase::TDbfTableShape shape;
    shape.Level = level;
    shape.Fields = {{"NAME", 'C', 12}, {"QTY", 'N', 8, 2}, {"OK", 'L'}};
    shape.Tags = {{"NAME", "NAME"}, {"QTY", "QTY"}};
    const std::string path = dir / "PARTS.DBF";
    engine::dbase::CreateDbfTable(path, shape);
    engine::dbase::TDbfWriter w(path);
    for (int i = 0; i < 30; ++i)
        w.Insert({TValue::Text("part " + std::to_string(i % 7)), TValue::Float(i * 1.5 - 10),
                  TValue::Bool(i % 2 == 0)});
    w.Commit(false);
    return path;
}

} // namespace

// The index is copied as it stands: found by name in the copy as in the
// source, or listed there as out of date as it was.
TEST(CopyRealShapes, AnIndexARestructureLeftBehindIsCopiedAsItStands) {
    struct TCase {
        const char* What;
        const char* WhenName;
        bool Usable;
    } cases[] = {{"fields found by name", "When", true}, {"fields not found", "Day", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        pxtest::TTempDir dir;
        const std::string source = pxstale::RestructuredVisits(dir, true, c.WhenName);
        const std::string target = dir / "COPY.DB";
        const TRun run = Copy(source, target);
        ASSERT_EQ(run.Code, ExitOk) << run.Err;
        EXPECT_EQ(pxwtest::RecordsOf(target), pxwtest::RecordsOf(source));
        const TPxIndexSet from = LoadIndexes(*TPxTable::Open(source));
        const TPxIndexSet to = LoadIndexes(*TPxTable::Open(target));
        ASSERT_EQ(to.Indexes().size(), 2u);
        const TPxIndexInfo* index = to.Find("WhenAt");
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(index->Usable(), c.Usable);
        EXPECT_EQ(index->Fields, from.Indexes()[1].Fields);
    }
}

// Built again from the copy's records, whose blocks come out other than the
// source's; read back through the index and by pxlib.
TEST(CopyRealShapes, IndexesOnKeyFieldsAreBuiltAgain) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "after changes" : "as written");
        pxtest::TTempDir dir;
        const std::string source = pxlines::MakeLines(dir);
        if (changed)
            pxlines::ChangeLines(source);
        const std::string target = dir / "COPY.DB";
        const TRun run = Copy(source, target);
        ASSERT_EQ(run.Code, ExitOk) << run.Err;
        // Inserts out of key order split blocks: the copy lays them out anew.
        EXPECT_NE(run.Out.find("(index rebuilt)"), std::string::npos) << run.Out;
        EXPECT_EQ(pxwtest::RecordsOf(target), pxwtest::RecordsOf(source));
        auto table = TPxTable::Open(target);
        const TPxIndexSet set = LoadIndexes(*table);
        for (const char* name : {"ByMaster", "Line"}) {
            SCOPED_TRACE(name);
            const TPxIndexInfo* index = set.Find(name);
            ASSERT_NE(index, nullptr);
            EXPECT_FALSE(index->OutOfDate);
            EXPECT_TRUE(TPxIndexReader(*table, *index).OrderFromIndexFile());
#ifdef MORKALINE_HAVE_PXLIB
            pxtest::ExpectPxlibReadsTheRecords(index->IndexFile);
#endif
        }
    }
}

// The header flags a production index whose file is gone: the copy makes
// the tags of the fields the header marks where they can be keys, else it
// is written without the flag, and says which on standard error.
TEST(CopyRealShapes, ADbaseTableWhoseProductionIndexIsMissing) {
    using namespace engine::dbase;
    struct TCase {
        const char* What;
        int Level;
        bool MarkLogical; // the header marks a field no tag can be on
        std::vector<std::string> Tags;
    } cases[] = {
        {"level 4", 4, false, {"NAME", "QTY"}},
        {"level 7", 7, false, {"NAME", "QTY"}},
        {"a marked field that cannot be a key", 4, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        pxtest::TTempDir dir;
        const std::string source = MakeParts(dir, c.Level);
        std::filesystem::remove(*FindCompanion(source, ".MDX"));
        if (c.MarkLogical) {
            auto bytes = pxtest::ReadBytes(source);
            const TDbfDescriptorLayout d = DescriptorLayout(c.Level);
            bytes.at(d.First + 2 * d.Size + d.MdxTag) = std::byte{1};
            pxtest::WriteBytes(source, bytes);
        }
        const std::string target = dir / "COPY.DBF";
        const TRun run = Copy(source, target);
        ASSERT_EQ(run.Code, ExitOk) << run.Err;
        EXPECT_NE(run.Err.find("PARTS.DBF: the production index (.MDX) is missing"),
                  std::string::npos)
            << run.Err;
        EXPECT_EQ(DbfRecords(target), DbfRecords(source));
        const auto copy = TDbfTable::Open(target);
        EXPECT_EQ(copy->Header().MdxFlag, !c.Tags.empty());
        const auto mdx = FindCompanion(target, ".MDX");
        ASSERT_EQ(mdx.has_value(), !c.Tags.empty());
        if (!mdx)
            continue;
        std::vector<std::string> tags;
        const TMdxFile file{TFile(*mdx)};
        for (const TMdxTag& t : file.Tags())
            tags.push_back(t.Name);
        EXPECT_EQ(tags, c.Tags);
        dbfwtest::ExpectIndexValid(target);
    }
}

// Numbers and text are copied as stored, not as the writer would put them.
TEST(CopyRealShapes, ADbaseCopyKeepsTheStoredBytes) {
    pxtest::TTempDir dir;
    const std::string source = MakeParts(dir, 4);
    auto bytes = pxtest::ReadBytes(source);
    const auto table = engine::dbase::TDbfTable::Open(source);
    const auto& h = table->Header();
    auto put = [&](std::uint32_t record, std::size_t field, const std::string& text) {
        const auto& f = h.Fields.at(field);
        const std::size_t at =
            h.HeaderLength + (record - 1) * std::size_t{h.RecordLength} + f.Offset;
        ASSERT_EQ(text.size(), f.Length);
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes.at(at + i) = static_cast<std::byte>(text[i]);
    };
    put(1, 1, "      -0");
    put(2, 1, "   -0.00");
    put(3, 1, "    +1.5");
    put(4, 0, "caf\x81        "); // a byte the code page has no character for
    pxtest::WriteBytes(source, bytes);
    const std::string target = dir / "COPY.DBF";
    const TRun run = Copy(source, target);
    ASSERT_EQ(run.Code, ExitOk) << run.Err;
    EXPECT_EQ(DbfRecords(target), DbfRecords(source));
    dbfwtest::ExpectIndexValid(target);
}
