// Tables that share a folder with a table whose name differs only in case,
// and tables or companions reached through symbolic links: a change writes
// the table's own files, and nothing else.

#include "engine/EngineError.h"
#include "engine/components/DatabaseError.h"
#include "engine/components/Table.h"
#include "engine/io/PathResolve.h"
#include "engine/io/WriteHooks.h"
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxSecondaryWriter.h"
#include "engine/paradox/PxValWriterFile.h"
#include "engine/paradox/test_pxwrite_support.h"
#include "engine/test_px_support.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::paradox;

namespace {

namespace fs = std::filesystem;

// ORDERS(Id I key, Name A20, Note M) with a maintained index on Name, made
// as `name` in `dir` with its companions named after it.
std::string MakeOrders(const fs::path& dir, const std::string& name) {
    TPxTableShape shape;
    shape.Level = 70;
    shape.Fields = {{"Id", 'I', 0}, {"Name", 'A', 20}, {"Note", 'M', 20}};
    shape.KeyFields = 1;
    const std::string path = (dir / name).string();
    CreatePxTable(path, shape);
    TPxIndexInfo byName;
    byName.Kind = TPxIndexKind::Single;
    byName.Fields = {2};
    byName.Maintained = true;
    CreateSecondaryIndex(path, byName);
    return path;
}

void Insert(const std::string& path, int id, const char* name, const char* note = nullptr) {
    TTable t;
    t.SetTableName(path);
    t.Open();
    t.Append();
    t.FieldByName("Id").SetValue(TValue::Int(id));
    t.FieldByName("Name").SetValue(TValue::Text(name));
    if (note)
        t.FieldByName("Note").SetValue(TValue::Text(note));
    t.Post();
}

std::string InsertError(const std::string& path, int id, const char* name,
                        const char* note = nullptr) {
    try {
        Insert(path, id, name, note);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::vector<std::string> Names(const std::string& path, const std::string& order = "") {
    TTable t;
    t.SetTableName(path);
    t.SetIndexFieldNames(order);
    t.Open();
    std::vector<std::string> names;
    for (t.First(); !t.Eof(); t.Next())
        names.push_back(t.FieldByName("Name").Value().AsText());
    return names;
}

using TFiles = std::map<std::string, std::vector<std::byte>>;

// The names of the files `prefix`* that differ between two snapshots of a
// folder (made, changed or gone).
std::vector<std::string> Changed(const TFiles& before, const TFiles& after,
                                 const std::string& prefix = "") {
    std::vector<std::string> names;
    for (const auto* side : {&before, &after})
        for (const auto& [name, bytes] : *side) {
            if (name.rfind(prefix, 0) != 0 || (!names.empty() && names.back() == name))
                continue;
            const auto a = before.find(name), b = after.find(name);
            if (a == before.end() || b == after.end() || a->second != b->second)
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
        }
    return names;
}

// orders.db and ORDERS.DB in one folder, each with its own companions: each
// writes its own files only.
TEST(PxTwins, EachTwinWritesOnlyItsOwnCompanions) {
    pxtest::TTempDir dir, elsewhere;
    const std::string upper = MakeOrders(dir.Path(), "ORDERS.DB");
    Insert(upper, 1, "upper");
    MakeOrders(elsewhere.Path(), "orders.db");
    for (const auto& e : fs::directory_iterator(elsewhere.Path()))
        fs::rename(e.path(), dir.Path() / e.path().filename());
    const std::string lower = dir / "orders.db";
    ASSERT_TRUE(fs::exists(dir / "orders.px"));
    ASSERT_TRUE(fs::exists(dir / "orders.x02"));

    const TFiles first = pxtest::Snapshot(dir.Path());
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(InsertError(lower, id, ("lower" + std::to_string(id)).c_str(), "memo"), "");
    EXPECT_EQ(Changed(first, pxtest::Snapshot(dir.Path()), "ORDERS."), std::vector<std::string>{})
        << "the other table's files changed";
    EXPECT_EQ(Names(lower, "Name"), (std::vector<std::string>{"lower1", "lower2", "lower3"}));
    EXPECT_EQ(Names(upper, "Name"), (std::vector<std::string>{"upper"}));
    pxwtest::ExpectValidTable(lower);
    pxwtest::ExpectValidTable(upper);

    // And the other way round.
    const TFiles second = pxtest::Snapshot(dir.Path());
    EXPECT_EQ(InsertError(upper, 2, "upper2", "memo"), "");
    EXPECT_EQ(Changed(second, pxtest::Snapshot(dir.Path()), "orders."), std::vector<std::string>{});
    pxwtest::ExpectValidTable(upper);
}

// orders.db has no companions of its own, only ORDERS.DB's: it is read, but
// never written, and says why.
TEST(PxTwins, ATwinWhoseOnlyCompanionsAreTheOthersIsReadOnly) {
    pxtest::TTempDir dir, elsewhere;
    const std::string upper = MakeOrders(dir.Path(), "ORDERS.DB");
    Insert(upper, 1, "upper");
    const std::string made = MakeOrders(elsewhere.Path(), "orders.db");
    Insert(made, 7, "lower");
    fs::rename(made, dir / "orders.db");
    const std::string lower = dir / "orders.db";

    const TFiles before = pxtest::Snapshot(dir.Path());
    EXPECT_EQ(Names(lower), std::vector<std::string>{"lower"});
    const std::string error = InsertError(lower, 2, "new");
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_NE(error.find("ORDERS.DB"), std::string::npos) << error;
    EXPECT_EQ(Changed(before, pxtest::Snapshot(dir.Path())), std::vector<std::string>{});

    TTable t;
    t.SetTableName(lower);
    t.Open();
    EXPECT_EQ(t.Handle()->Props().eOpenMode, dbiREADONLY);
}

// ORDERS.DB with a .VAL whose constraint names CUST.DB, in one folder; a
// link to it in another folder is the same table: the same rules, the same
// indexes, nothing new beside the link.
TEST(PxLinks, ATableThroughASymbolicLinkIsTheTableItself) {
    pxtest::TTempDir real, links;
    TPxTableShape cust;
    cust.Level = 70;
    cust.Fields = {{"Id", 'I', 0}};
    cust.KeyFields = 1;
    const std::string custPath = real / "CUST.DB";
    CreatePxTable(custPath, cust);
    {
        TTable t;
        t.SetTableName(custPath);
        t.Open();
        t.Append();
        t.FieldByName("Id").SetValue(TValue::Int(1));
        t.Post();
    }
    TPxTableShape orders;
    orders.Level = 70;
    orders.Fields = {{"Id", 'I', 0}, {"Name", 'A', 20}, {"Cust", 'I', 0}};
    orders.KeyFields = 1;
    const std::string target = real / "ORDERS.DB";
    CreatePxTable(target, orders);
    TPxNewConstraint c;
    c.Name = "OrderCust";
    c.DependentFields = {3};
    AddRefIntegrity(target, custPath, c);
    const std::string link = links / "ORDERS.DB";
    fs::create_symlink(target, link);

    TTable t;
    t.SetTableName(link);
    t.Open();
    auto post = [&](int id, int custId) -> std::string {
        t.Append();
        t.FieldByName("Id").SetValue(TValue::Int(id));
        t.FieldByName("Name").SetValue(TValue::Text("o" + std::to_string(id)));
        t.FieldByName("Cust").SetValue(TValue::Int(custId));
        try {
            t.Post();
        } catch (const EDatabaseError& e) {
            t.Cancel();
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(post(10, 2), "Master record missing.");
    EXPECT_EQ(post(11, 1), "");
    EXPECT_EQ(t.Handle()->RefInts().size(), 1u);
    t.Close();

    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(links.Path()))
        beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"ORDERS.DB"}) << "files made beside the link";
    EXPECT_TRUE(fs::is_symlink(link));
    pxwtest::ExpectValidTable(target);
    EXPECT_EQ(Names(target), std::vector<std::string>{"o11"});
    // The index on the constraint's field knows the record.
    EXPECT_EQ(Names(target, "Cust"), std::vector<std::string>{"o11"});
}

// A companion that is a link to a file elsewhere is written through the
// link; one whose target is gone refuses the change and is left as it was.
TEST(PxLinks, ACompanionLinkIsWrittenThroughOrLeftAlone) {
    pxtest::TTempDir dir, elsewhere;
    const std::string path = MakeOrders(dir.Path(), "ORDERS.DB");
    fs::rename(dir / "ORDERS.X02", elsewhere / "ORDERS.X02");
    fs::create_symlink(elsewhere / "ORDERS.X02", dir / "ORDERS.X02");
    EXPECT_EQ(InsertError(path, 1, "first", "memo"), "");
    EXPECT_TRUE(fs::is_symlink(dir / "ORDERS.X02"));
    EXPECT_EQ(Names(path, "Name"), std::vector<std::string>{"first"});
    pxwtest::ExpectValidTable(path);

    fs::remove(dir / "ORDERS.MB");
    fs::create_symlink(elsewhere / "GONE.MB", dir / "ORDERS.MB");
    const TFiles before = pxtest::Snapshot(elsewhere.Path());
    const std::string error = InsertError(path, 2, "second", "a memo for the blob file");
    EXPECT_NE(error, "");
    EXPECT_TRUE(fs::is_symlink(dir / "ORDERS.MB")) << "the change removed the link";
    EXPECT_FALSE(fs::exists(elsewhere / "GONE.MB")) << "the change wrote through the link";
    EXPECT_EQ(Changed(before, pxtest::Snapshot(elsewhere.Path())), std::vector<std::string>{});
    EXPECT_EQ(Names(path), std::vector<std::string>{"first"});
}

// A blob file made by someone else while the change that was to make it
// commits: the change fails, and its undo leaves that file alone.
TEST(PxLinks, AnUndoRemovesOnlyTheFilesItsChangeMade) {
    pxtest::TTempDir dir;
    const std::string path = MakeOrders(dir.Path(), "ORDERS.DB");
    fs::remove(dir / "ORDERS.MB"); // made again by the first blob
    const std::vector<std::byte> theirs(100, std::byte{0x5A});
    SetWriteHook([&](TWritePoint point, const std::string&) {
        if (point == TWritePoint::MidApply)
            pxtest::WriteBytes(dir / "ORDERS.MB", theirs);
    });
    const std::string error =
        InsertError(path, 1, "first", "a memo too long for the record to hold it");
    SetWriteHook({});
    EXPECT_NE(error, "");
    EXPECT_EQ(pxtest::ReadBytes(dir / "ORDERS.MB"), theirs);
    EXPECT_EQ(Names(path), std::vector<std::string>{});
    pxwtest::ExpectValidTable(path);
}

} // namespace
