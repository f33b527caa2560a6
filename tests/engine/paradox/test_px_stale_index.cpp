// Secondary indexes that no longer fit their table: one left behind by a
// restructure that inserted a field before the indexed ones, and damaged
// index files. The table's own data decides whether the table opens.

#include "engine/Dbi.h"
#include "engine/driver/Cursor.h"
#include "engine/io/PathResolve.h"
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxCursor.h"
#include "engine/paradox/PxHeader.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxSecondaryWriter.h"
#include "engine/paradox/PxTable.h"
#include "engine/paradox/PxWriter.h"
#include "engine/paradox/test_px_stale_support.h"
#include "engine/test_px_support.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using namespace engine::paradox;
using pxstale::DayOf;
using pxstale::Records;
using pxstale::RestructuredVisits;
using pxstale::TimeOf;

namespace {

struct TCursorGuard {
    hDBICur Cursor = nullptr;
    ~TCursorGuard() {
        if (Cursor)
            DbiCloseCursor(Cursor);
    }
};

std::vector<TValue> Row(int id) {
    return {TValue::Int(id), TValue::Text("new"), TValue::Text("y"), DayOf(id), TimeOf(id)};
}

// The records in the order of the index, as (When, At) pairs.
std::vector<std::pair<std::int64_t, std::int64_t>> WhenAtOrder(hDBICur cursor) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    std::vector<TValue> values;
    UINT32 n = 0;
    DbiGetRecordCount(cursor, n);
    for (UINT32 i = 0; i < n; ++i) {
        cursor->ReadRecord(i, values);
        out.emplace_back(values[3].AsDate(), values[4].AsTime());
    }
    return out;
}

} // namespace

// The X file's own field names and types find the fields the restructure
// moved: the index opens, orders and is kept, and the next change writes it
// with the fields' new numbers.
TEST(PxStaleIndex, FieldsMovedByARestructureAreFoundByName) {
    pxtest::TTempDir dir;
    const std::string path = RestructuredVisits(dir, true);
    TCursorGuard g;
    std::string message;
    ASSERT_EQ(DbiOpenTable(path, "", dbiREADWRITE, dbiOPENSHARED, {}, g.Cursor, &message),
              DBIERR_NONE)
        << message;
    IDXDesc x{};
    ASSERT_EQ(DbiGetIndexForField(g.Cursor, 4, false, x), DBIERR_NONE);
    EXPECT_EQ(NameOf(x.szName), "WhenAt");
    EXPECT_EQ(x.iFldsInKey, 2);
    EXPECT_EQ(x.aiKeyFld[0], 4);
    EXPECT_EQ(x.aiKeyFld[1], 5);
    ASSERT_EQ(DbiSwitchToIndex(g.Cursor, "WhenAt"), DBIERR_NONE);
    auto order = WhenAtOrder(g.Cursor);
    EXPECT_EQ(order.size(), static_cast<std::size_t>(Records));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

    g.Cursor->InsertRecord(Row(500));
    order = WhenAtOrder(g.Cursor);
    EXPECT_EQ(order.size(), Records + 1u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    TFile xFile(*FindCompanion(path, ".XG0"));
    const TPxHeader xh = ReadPxHeader(xFile);
    EXPECT_EQ(xh.Fields[0].StoredNumber, 4);
    EXPECT_EQ(xh.Fields[1].StoredNumber, 5);
    EXPECT_EQ(xh.NumRecords, Records + 1u);
}

// An index whose fields cannot be found by number or by name, and index
// files that are damaged, are listed as out of date and never used; a change
// that would have to keep a maintained one up to date is refused naming it.
TEST(PxStaleIndex, IndexesThatCannotBeResolvedAreListedOutOfDateAndNeverUsed) {
    using TEdit = std::function<void(const std::string& x)>;
    struct TCase {
        const char* What;
        bool Maintained;
        const char* WhenName; // of the old table, kept by its index file
        TEdit Damage;         // of the .XG0
        const char* Name;     // the index is listed as
    } cases[] = {
        {"renamed and moved", true, "Day", {}, "WhenAt"},
        {"renamed and moved, not maintained", false, "Day", {}, "WhenAt"},
        {"header cut short", true, "When",
         [](const std::string& x) {
             auto b = pxtest::ReadBytes(x);
             b.resize(40);
             pxtest::WriteBytes(x, b);
         },
         "VISITS.XG0"},
        {"the header names another first field", true, "When",
         [](const std::string& x) {
             auto b = pxtest::ReadBytes(x);
             b.at(0x15) = std::byte{1};
             pxtest::WriteBytes(x, b);
         },
         "WhenAt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        pxtest::TTempDir dir;
        const std::string path = RestructuredVisits(dir, c.Maintained, c.WhenName);
        if (c.Damage)
            c.Damage(dir / "VISITS.XG0");

        TCursorGuard g;
        std::string message;
        ASSERT_EQ(DbiOpenTable(path, "", dbiREADWRITE, dbiOPENSHARED, {}, g.Cursor, &message),
                  DBIERR_NONE)
            << message;
        CURProps p{};
        ASSERT_EQ(DbiGetCursorProps(g.Cursor, p), DBIERR_NONE);
        ASSERT_EQ(p.iIndexes, 2);
        IDXDesc x{};
        ASSERT_EQ(DbiGetIndexDesc(g.Cursor, 2, x), DBIERR_NONE);
        EXPECT_EQ(NameOf(x.szName), c.Name);
        EXPECT_TRUE(x.bOutofDate);
        EXPECT_EQ(x.iFldsInKey, 0);
        for (UINT16 field : {3, 4, 5})
            EXPECT_EQ(DbiGetIndexForField(g.Cursor, field, false, x), DBIERR_NOTFOUND) << field;
        try {
            g.Cursor->SwitchToIndex(c.Name);
            ADD_FAILURE() << "switched to the index";
        } catch (const TEngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Name), std::string::npos) << e.what();
        }
        UINT32 count = 0;
        ASSERT_EQ(DbiGetRecordCount(g.Cursor, count), DBIERR_NONE);
        EXPECT_EQ(count, static_cast<UINT32>(Records));
        ASSERT_EQ(g.Cursor->Notices().size(), 1u);
        EXPECT_NE(g.Cursor->Notices()[0].find("out of date"), std::string::npos);

        const auto before = pxtest::Snapshot(dir.Path());
        if (c.Maintained) {
            try {
                g.Cursor->InsertRecord(Row(500));
                ADD_FAILURE() << "the change was made";
            } catch (const TEngineError& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find("VISITS.XG0"), std::string::npos) << what;
                EXPECT_NE(what.find("index"), std::string::npos) << what;
            }
            EXPECT_EQ(pxtest::Snapshot(dir.Path()), before);
        } else {
            g.Cursor->InsertRecord(Row(500));
            ASSERT_EQ(DbiGetRecordCount(g.Cursor, count), DBIERR_NONE);
            EXPECT_EQ(count, Records + 1u);
        }
    }
}
