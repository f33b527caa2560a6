// Two views of one table: a position read before another cursor's commit may
// name another record afterwards, so a write from the stale view finds the
// record it read again (by its key, or its values in a table without one),
// and is refused when that record changed or went.

#include "engine/components/DatabaseError.h"
#include "engine/components/Table.h"
#include "engine/paradox/PxCreate.h"
#include "engine/test_px_support.h"

using namespace engine;
using namespace engine::paradox;

namespace {

std::vector<std::int64_t> Ids(const std::string& path) {
    TTable check;
    check.SetTableName(path);
    check.Open();
    std::vector<std::int64_t> ids;
    for (check.First(); !check.Eof(); check.Next())
        ids.push_back(check.FieldByName("Id").Value().AsInt());
    return ids;
}

void Add(TTable& t, int id) {
    t.Append();
    t.FieldByName("Id").SetValue(TValue::Int(id));
    t.FieldByName("Name").SetValue(TValue::Text("n" + std::to_string(id)));
    t.Post();
}

TEST(PxCursorWriteStale, AWriteFromAViewOlderThanTheTableFindsItsRecord) {
    for (std::uint16_t keyFields : {1, 0}) {
        SCOPED_TRACE(keyFields ? "keyed" : "not keyed");
        pxtest::TTempDir dir;
        TPxTableShape shape;
        shape.Level = 70;
        shape.Fields = {{"Id", 'I', 0}, {"Name", 'A', 20}};
        shape.KeyFields = keyFields;
        const std::string path = dir / "PEOPLE.DB";
        CreatePxTable(path, shape);

        TTable a;
        a.SetTableName(path);
        a.Open();
        for (int id : {10, 20, 30})
            Add(a, id);

        TTable b;
        b.SetTableName(path);
        b.Open();
        b.First(); // Id 10, position 0
        ASSERT_EQ(b.FieldByName("Id").Value().AsInt(), 10);

        // A new first key moves every record one place on; without a key the
        // deletion of the first moves the others one place back.
        if (keyFields) {
            Add(a, 5);
        } else {
            a.First();
            a.Delete();
            Add(a, 10);
        }
        const std::vector<std::int64_t> before = Ids(path);

        b.Delete();
        std::vector<std::int64_t> expected = before;
        std::erase(expected, 10);
        EXPECT_EQ(Ids(path), expected) << "record 10 and no other was deleted";

        // A record that another view changed while this one edited it is not written.
        TTable c;
        c.SetTableName(path);
        c.Open();
        c.Last(); // Id 30 in both orders
        ASSERT_EQ(c.FieldByName("Id").Value().AsInt(), 30);
        c.Edit();
        c.FieldByName("Name").SetValue(TValue::Text("mine"));
        a.Last();
        a.Edit();
        a.FieldByName("Name").SetValue(TValue::Text("theirs"));
        a.Post();
        EXPECT_THROW(c.Post(), EDatabaseError);
        c.Cancel();
        c.Last();
        EXPECT_EQ(c.FieldByName("Name").Value().AsText(), "theirs");
    }
}

} // namespace

namespace {

// Another view's commits move the records; the dataset stays on the one it
// shows: the next record is the one after it, and an edit begun afterwards
// is an edit of it.
TEST(PxCursorWriteStale, TheDatasetStaysOnItsRecordWhenOthersMoveIt) {
    for (std::uint16_t keyFields : {1, 0}) {
        SCOPED_TRACE(keyFields ? "keyed" : "not keyed");
        pxtest::TTempDir dir;
        TPxTableShape shape;
        shape.Level = 70;
        shape.Fields = {{"Id", 'I', 0}, {"Name", 'A', 20}};
        shape.KeyFields = keyFields;
        const std::string path = dir / "PEOPLE.DB";
        CreatePxTable(path, shape);
        TTable a;
        a.SetTableName(path);
        a.Open();
        for (int id : {10, 20, 30})
            Add(a, id);

        TTable b;
        b.SetTableName(path);
        b.Open();
        b.First();
        b.Next(); // Id 20, position 1
        auto id = [&] { return b.FieldByName("Id").Value().AsInt(); };
        ASSERT_EQ(id(), 20);
        // A record before it comes (keyed) or goes (not keyed: the first).
        if (keyFields) {
            Add(a, 5);
        } else {
            a.First();
            a.Delete();
        }
        b.Next();
        EXPECT_EQ(id(), 30);
        b.Prior();
        EXPECT_EQ(id(), 20);
        if (keyFields) {
            a.First();
            a.Delete(); // Id 5: record 20 moves back a place
        } else {
            Add(a, 5); // after the others: nothing moves
        }
        b.Edit();
        EXPECT_EQ(id(), 20);
        b.FieldByName("Name").SetValue(TValue::Text("edited"));
        b.Post();
        TTable check;
        check.SetTableName(path);
        check.Open();
        std::vector<std::string> names;
        for (check.First(); !check.Eof(); check.Next())
            names.push_back(std::to_string(check.FieldByName("Id").Value().AsInt()) + ":" +
                            check.FieldByName("Name").Value().AsText());
        const std::vector<std::string> expected =
            keyFields ? std::vector<std::string>{"10:n10", "20:edited", "30:n30"}
                      : std::vector<std::string>{"20:edited", "30:n30", "5:n5"};
        EXPECT_EQ(names, expected);

        // The record it shows goes: an edit is refused rather than made to
        // the record that took its place.
        a.First();
        while (a.FieldByName("Id").Value().AsInt() != 20)
            a.Next();
        a.Delete();
        EXPECT_THROW(b.Edit(), EDatabaseError);
        EXPECT_EQ(b.State(), TDataSetState::dsBrowse);
        EXPECT_NE(id(), 20);
    }
}

} // namespace
