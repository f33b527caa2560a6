// dBASE tables changed through the table component: every post reaches the
// file through the cursor and the table's writer, and a table opened anew
// shows exactly what was posted; refused posts leave every file as it was.
#include "engine/components/DatabaseError.h"
#include "engine/components/Table.h"
#include "engine/dbase/DbfCreate.h"
#include "engine/dbase/DbfCursor.h"
#include "engine/dbase/test_dbf_index_builder.h"
#include "engine/dbase/test_dbfwrite_support.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace engine;
using namespace engine::dbase;
using pxtest::Day;
using pxtest::TTempDir;

namespace {

std::unique_ptr<TTable> OpenTable(const std::string& path, bool readOnly = false,
                                  const std::string& order = "") {
    auto t = std::make_unique<TTable>();
    t->SetTableName(path);
    t->SetTableType(TTableType::ttDBase);
    t->SetReadOnly(readOnly);
    t->SetIndexFieldNames(order);
    t->Open();
    return t;
}

// One field of every live record, in the table's order.
std::vector<std::string> Column(const std::string& path, const std::string& field,
                                const std::string& order = "") {
    auto t = OpenTable(path, true, order);
    std::vector<std::string> out;
    for (t->First(); !t->Eof(); t->Next())
        out.push_back(t->FieldByName(field).AsString());
    return out;
}

std::string RefusalOf(const std::function<void()>& post) {
    try {
        post();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return "(not refused)";
}

} // namespace

// Edit, insert, delete and cancel on a copy of a real dBASE IV table with
// memos: a changed record keeps the memo it did not touch, a new one gets its
// own, and a deleted one stays in the file marked, as dBASE keeps it.
TEST(DbfCursorWrite, EditInsertDeleteAndCancelReachTheFile) {
    DBFTEST_NEED_FIXTURES();
    TTempDir dir;
    const std::string path = dbftest::CopyTable("luads-php-xbase/dBaseIV.dbf", dir);
    const auto before = pxtest::Snapshot(dir.Path());
    const std::string memo = std::string(700, 'm') + " end";
    TValue grootBio;
    {
        auto t = OpenTable(path);
        ASSERT_EQ(t->RecordCount(), 3u);
        grootBio = t->FieldByName("BIO").Value();

        t->Edit();
        t->FieldByName("NAME").SetAsString("Nobody");
        t->Cancel();
        EXPECT_EQ(t->FieldByName("NAME").AsString(), "Groot");
        EXPECT_EQ(pxtest::Snapshot(dir.Path()), before);

        t->Edit();
        t->FieldByName("NAME").SetAsString("Groot II");
        t->FieldByName("MONEY").SetValue(TValue::Float(12.5));
        t->Post();
        EXPECT_EQ(t->State(), TDataSetState::dsBrowse);
        EXPECT_EQ(t->RecNo(), 1u);
        EXPECT_EQ(t->FieldByName("NAME").AsString(), "Groot II");

        t->Append();
        t->FieldByName("NAME").SetAsString("Drax");
        t->FieldByName("BIO").SetValue(TValue::Text(memo));
        t->Post();
        EXPECT_EQ(t->RecordCount(), 4u);
        EXPECT_EQ(t->FieldByName("NAME").AsString(), "Drax");
        ASSERT_TRUE(t->Handle()->PostedPosition().has_value());
        EXPECT_EQ(*t->Handle()->PostedPosition(), 3u);

        t->First();
        t->Next();
        ASSERT_EQ(t->FieldByName("NAME").AsString(), "Rocket Raccoon");
        t->Delete();
        EXPECT_EQ(t->RecordCount(), 3u);
        EXPECT_EQ(t->FieldByName("NAME").AsString(), "Star-Lord"); // the next one
        t->Last();
        t->Delete();
        EXPECT_EQ(t->FieldByName("NAME").AsString(), "Star-Lord"); // the previous one
        EXPECT_EQ(t->RecNo(), 2u);
    }
    EXPECT_EQ(Column(path, "NAME"), (std::vector<std::string>{"Groot II", "Star-Lord"}));
    auto t = OpenTable(path, true);
    EXPECT_EQ(t->FieldByName("BIO").Value(), grootBio);
    EXPECT_DOUBLE_EQ(t->FieldByName("MONEY").Value().AsFloat(), 12.5);

    auto table = TDbfTable::Open(path);
    ASSERT_EQ(table->PhysicalCount(), 4u);
    EXPECT_TRUE(table->Deleted(2));
    EXPECT_TRUE(table->Deleted(4));
    std::vector<TValue> drax;
    table->ReadRecord(4, drax);
    EXPECT_EQ(drax[0], TValue::Text("Drax"));
    ASSERT_EQ(drax[3].Kind(), TValueKind::Blob);
    EXPECT_EQ(table->ReadBlob(drax[3].AsBlob()), TValue::Text(memo));
}

// Level 7's required, minimum and maximum refuse a post with the field's name
// and the reason, for new and changed records alike; the dataset stays in its
// edit state and no file changes, the memo file included.
TEST(DbfCursorWrite, Level7PropertiesRefusePostsAndLeaveTheTableAlone) {
    TTempDir dir;
    const std::string path = dir / "PEOPLE.DBF";
    TDbfTableShape shape;
    shape.Level = 7;
    TDbfFieldShape id{"ID", '+'}, name{"NAME", 'C', 20}, age{"AGE", 'N', 3}, born{"BORN", 'D'},
        notes{"NOTES", 'M'};
    name.Required = true;
    age.Minimum = TValue::Int(0);
    age.Maximum = TValue::Int(120);
    born.Minimum = TValue::Date(Day(1900, 1, 1));
    shape.Fields = {id, name, age, born, notes};
    shape.Tags = {{"NAME", "NAME"}, {"AGE", "AGE"}};
    CreateDbfTable(path, shape);
    {
        auto t = OpenTable(path);
        t->Append();
        t->FieldByName("NAME").SetAsString("Ada");
        t->FieldByName("AGE").SetValue(TValue::Int(36));
        t->Post();
    }

    struct TCase {
        const char* Field;
        TValue Value;
        const char* Reason;
    };
    const TCase cases[] = {
        {"NAME", TValue(), "Field 'NAME' must have a value"},
        {"AGE", TValue::Int(-1), "Field 'AGE': the value is less than its minimum"},
        {"AGE", TValue::Int(121), "Field 'AGE': the value is greater than its maximum"},
        {"BORN", TValue::Date(Day(1899, 12, 31)),
         "Field 'BORN': the value is less than its minimum"},
    };
    for (const bool inserting : {true, false})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Reason) + (inserting ? " (insert)" : " (edit)"));
            const auto before = pxtest::Snapshot(dir.Path());
            auto t = OpenTable(path);
            if (inserting) {
                t->Insert();
                t->FieldByName("NAME").SetAsString("Bob");
                t->FieldByName("NOTES").SetValue(TValue::Text("a memo that must not be kept"));
            } else {
                t->Edit();
            }
            t->FieldByName(c.Field).SetValue(c.Value);
            const std::string message = RefusalOf([&] { t->Post(); });
            EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
            EXPECT_EQ(t->State(), inserting ? TDataSetState::dsInsert : TDataSetState::dsEdit);
            t->Cancel();
            EXPECT_EQ(t->RecordCount(), 1u);
            EXPECT_EQ(t->FieldByName("NAME").AsString(), "Ada");
            t->Close();
            EXPECT_EQ(pxtest::Snapshot(dir.Path()), before);
        }

    // The limits themselves are allowed, and the table is still usable.
    {
        auto t = OpenTable(path);
        t->Append();
        t->FieldByName("NAME").SetAsString("Old");
        t->FieldByName("AGE").SetValue(TValue::Int(120));
        t->FieldByName("BORN").SetValue(TValue::Date(Day(1900, 1, 1)));
        t->Post();
        EXPECT_EQ(t->FieldByName("ID").AsString(), "2");
    }
    EXPECT_EQ(Column(path, "NAME", "AGE"), (std::vector<std::string>{"Ada", "Old"}));
    dbfwtest::ExpectIndexValid(path);
}

// A read-only table refuses every change, in the component and in the cursor
// under it; so does a table whose indexes a change would leave behind.
TEST(DbfCursorWrite, RefusedWritesChangeNothing) {
    TTempDir dir;
    const std::string path = dir / "T.DBF";
    TDbfTableShape shape;
    shape.Level = 4;
    shape.Fields = {{"NAME", 'C', 10}};
    shape.Tags = {{"NAME", "NAME"}};
    CreateDbfTable(path, shape);
    {
        auto t = OpenTable(path);
        for (const char* name : {"b", "a", "c"}) {
            t->Append();
            t->FieldByName("NAME").SetAsString(name);
            t->Post();
        }
    }
    const auto before = pxtest::Snapshot(dir.Path());
    {
        auto t = OpenTable(path, true);
        EXPECT_THROW(t->Edit(), EDatabaseError);
        EXPECT_THROW(t->Insert(), EDatabaseError);
        EXPECT_THROW(t->Delete(), EDatabaseError);
        EXPECT_EQ(t->State(), TDataSetState::dsBrowse);
    }
    auto expectRefused = [&](TDbiCursor& cursor, DBIResult code) {
        const std::vector<TValue> row = {TValue::Text("x")};
        for (const auto& change : std::vector<std::function<void()>>{
                 [&] { cursor.InsertRecord(row); }, [&] { cursor.ModifyRecord(0, {}, row); },
                 [&] { cursor.DeleteRecord(0, {}); }})
            try {
                change();
                ADD_FAILURE() << "not refused";
            } catch (const TEngineError& e) {
                EXPECT_EQ(e.Code(), code) << e.what();
            }
    };
    expectRefused(*TDbfCursor::Open(path, dbiREADONLY, dbiOPENSHARED), DBIERR_READONLY);
    EXPECT_EQ(pxtest::Snapshot(dir.Path()), before);

    // An open single index would no longer match the records.
    std::vector<dbftest::TKeyEntry> entries;
    for (std::uint32_t r : {2u, 1u, 3u})
        entries.push_back(
            {r, dbftest::CharKey(std::string(1, static_cast<char>('a' + r - 1)), 10)});
    pxtest::WriteBytes(dir.Path() / "BYNAME.NDX", dbftest::BuildNdx("NAME", false, 10, entries));
    const auto withNdx = pxtest::Snapshot(dir.Path());
    auto cursor = TDbfCursor::Open(path, dbiREADWRITE, dbiOPENSHARED);
    cursor->SwitchToIndex("BYNAME.NDX");
    expectRefused(*cursor, DBIERR_NOTSUPPORTED);
    EXPECT_EQ(pxtest::Snapshot(dir.Path()), withNdx);
}

// A production index flagged in the header but missing cannot be kept valid:
// the post is refused with the reason and the table stays as it was.
TEST(DbfCursorWrite, MissingProductionIndexRefusesThePost) {
    DBFTEST_NEED_FIXTURES();
    TTempDir dir;
    const std::string path = dbftest::CopyTable("infused-dbf/dbase_8c.dbf", dir);
    const auto before = pxtest::Snapshot(dir.Path());
    auto t = OpenTable(path);
    t->Edit();
    t->FieldByName("Name").SetAsString("Changed");
    const std::string message = RefusalOf([&] { t->Post(); });
    EXPECT_NE(message.find(".MDX"), std::string::npos) << message;
    EXPECT_EQ(t->State(), TDataSetState::dsEdit);
    t->Cancel();
    t->Close();
    EXPECT_EQ(pxtest::Snapshot(dir.Path()), before);
}

// In an index order the dataset follows each posted record to where its key
// puts it, deleted ones are hidden, and every tag still lists every record.
TEST(DbfCursorWrite, IndexOrderFollowsPostsAndTagsStayValid) {
    TTempDir dir;
    const std::string path = dir / "T.DBF";
    TDbfTableShape shape;
    shape.Level = 4;
    shape.Fields = {{"NAME", 'C', 10}, {"QTY", 'N', 6}, {"NOTE", 'M'}};
    shape.Tags = {{"NAME", "NAME"}, {"QTY", "QTY", true}};
    CreateDbfTable(path, shape);
    auto t = OpenTable(path, false, "NAME");
    auto expectOnPosted = [&](const std::string& name) {
        const auto position = t->Handle()->PostedPosition();
        ASSERT_TRUE(position.has_value());
        std::vector<TValue> values;
        t->Handle()->ReadRecord(*position, values);
        EXPECT_EQ(values[0], TValue::Text(name));
        EXPECT_EQ(t->FieldByName("NAME").AsString(), name); // the dataset stays on it
        EXPECT_EQ(t->RecNo(), *position + 1);
    };
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "n" + std::to_string((i * 17) % 40);
        t->Insert();
        t->FieldByName("NAME").SetAsString(name);
        t->FieldByName("QTY").SetValue(TValue::Int(i));
        if (i % 5 == 0)
            t->FieldByName("NOTE").SetValue(TValue::Text(std::string(100 + i, 'x')));
        t->Post();
        expectOnPosted(name);
        names.push_back(name);
    }
    // A changed key moves the record.
    t->First();
    ASSERT_EQ(t->FieldByName("NAME").AsString(), "n0");
    t->Edit();
    t->FieldByName("NAME").SetAsString("zz");
    t->Post();
    expectOnPosted("zz");
    std::replace(names.begin(), names.end(), std::string("n0"), std::string("zz"));
    // Deleting: the record after it becomes current.
    t->First();
    for (int i = 0; i < 3; ++i) {
        const std::string gone = t->FieldByName("NAME").AsString();
        t->Delete();
        EXPECT_NE(t->FieldByName("NAME").AsString(), gone);
        std::erase(names, gone);
        t->Next();
    }
    t->Close();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Column(path, "NAME", "NAME"), names);
    EXPECT_EQ(Column(path, "NAME").size(), names.size());
    dbfwtest::ExpectIndexValid(path);
}
