// Two processes writing one Paradox table. The second process's change is
// made to land exactly where the first one is most exposed: just before it
// takes the table's lock, or while the second is half-way through writing.

#include "engine/EngineError.h"
#include "engine/components/DatabaseError.h"
#include "engine/components/Table.h"
#include "engine/io/FileLock.h"
#include "engine/io/PathResolve.h"
#include "engine/io/WriteHooks.h"
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxSecondaryWriter.h"
#include "engine/paradox/PxWriter.h"
#include "engine/paradox/test_pxwrite_support.h"
#include "engine/test_px_support.h"
#include "engine/test_two_process_support.h"

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::paradox;

namespace {

// PEOPLE(Id I key, Name A20) with a maintained index on Name; the names sort
// against the keys, so the two orders differ.
std::string MakePeople(const pxtest::TTempDir& dir) {
    TPxTableShape shape;
    shape.Level = 70;
    shape.Fields = {{"Id", 'I', 0}, {"Name", 'A', 20}};
    shape.KeyFields = 1;
    const std::string path = dir / "PEOPLE.DB";
    CreatePxTable(path, shape);
    TPxIndexInfo byName;
    byName.Kind = TPxIndexKind::Single;
    byName.Fields = {2};
    byName.Maintained = true;
    CreateSecondaryIndex(path, byName);
    TTable t;
    t.SetTableName(path);
    t.Open();
    for (auto [id, name] : {std::pair{10, "c"}, {20, "b"}, {30, "a"}}) {
        t.Append();
        t.FieldByName("Id").SetValue(TValue::Int(id));
        t.FieldByName("Name").SetValue(TValue::Text(name));
        t.Post();
    }
    return path;
}

// "id:name" of every record in the order asked for.
std::vector<std::string> Rows(const std::string& path, const std::string& order = "") {
    TTable t;
    t.SetTableName(path);
    t.SetIndexFieldNames(order);
    t.Open();
    std::vector<std::string> rows;
    for (t.First(); !t.Eof(); t.Next())
        rows.push_back(std::to_string(t.FieldByName("Id").Value().AsInt()) + ":" +
                       t.FieldByName("Name").Value().AsText());
    return rows;
}

// Runs `hook` once, the first time this process is about to lock `path`.
class THoldBeforeLock {
public:
    THoldBeforeLock(const std::string& path, std::function<void()> hook) {
        SetWriteHook(
            [path, hook, fired = false](TWritePoint point, const std::string& locked) mutable {
                if (point == TWritePoint::BeforeLock && !fired &&
                    FileNameOf(locked) == FileNameOf(path)) {
                    fired = true;
                    hook();
                }
            });
    }
    ~THoldBeforeLock() { SetWriteHook({}); }
};

struct TInterleaving {
    const char* Name;
    std::function<void(TTable&)> Other; // the second process, on its own table
    bool Deleting;                      // the first deletes its record, else renames it
    const char* Refusal;                // a part of the first's error; "" when it goes through
    std::vector<std::string> After;     // in key order
};

void Rename(TTable& t, const char* name) {
    t.Edit();
    t.FieldByName("Name").SetValue(TValue::Text(name));
    t.Post();
}

void Locate(TTable& t, std::int64_t id) {
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("Id").Value().AsInt() == id)
            return;
    FAIL() << "no record " << id;
}

constexpr const char* Changed = "another user changed the record";

// The first process stands on record 20 and deletes or renames it; just before
// its change takes the lock, the second process commits a change of its own.
// Whatever that moved, the first changes record 20 or nothing.
TEST(PxTwoWriters, AChangeLandsOnTheRecordItWasAskedForOrNowhere) {
    const std::vector<TInterleaving> cases = {
        {"a lower key inserted",
         [](TTable& t) {
             t.Append();
             t.FieldByName("Id").SetValue(TValue::Int(5));
             t.FieldByName("Name").SetValue(TValue::Text("d"));
             t.Post();
         },
         true,
         "",
         {"5:d", "10:c", "30:a"}},
        {"a lower key inserted, then an edit",
         [](TTable& t) {
             t.Append();
             t.FieldByName("Id").SetValue(TValue::Int(5));
             t.FieldByName("Name").SetValue(TValue::Text("d"));
             t.Post();
         },
         false,
         "",
         {"5:d", "10:c", "20:mine", "30:a"}},
        {"a lower key deleted",
         [](TTable& t) {
             Locate(t, 10);
             t.Delete();
         },
         true,
         "",
         {"30:a"}},
        {"the record itself renamed",
         [](TTable& t) {
             Locate(t, 20);
             Rename(t, "theirs");
         },
         true,
         Changed,
         {"10:c", "20:theirs", "30:a"}},
        {"the record itself deleted",
         [](TTable& t) {
             Locate(t, 20);
             t.Delete();
         },
         false,
         Changed,
         {"10:c", "30:a"}},
    };
    for (const char* order : {"", "Name"}) {
        for (const TInterleaving& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (*order ? " (by name)" : ""));
            pxtest::TTempDir dir;
            const std::string path = MakePeople(dir);
            twoproc::TPeer other([&](twoproc::TPeer& self) {
                if (!self.Await())
                    return;
                TTable t;
                t.SetTableName(path);
                t.Open();
                c.Other(t);
                self.Tell();
            });

            TTable mine;
            mine.SetTableName(path);
            mine.SetIndexFieldNames(order);
            mine.Open();
            Locate(mine, 20);
            if (!c.Deleting) {
                mine.Edit();
                mine.FieldByName("Name").SetValue(TValue::Text("mine"));
            }
            std::string error;
            {
                THoldBeforeLock hold(path, [&] { other.Run(); });
                try {
                    c.Deleting ? mine.Delete() : mine.Post();
                } catch (const EDatabaseError& e) {
                    error = e.what();
                }
            }
            ASSERT_EQ(other.Join(), 0);
            if (*c.Refusal)
                EXPECT_NE(error.find(c.Refusal), std::string::npos) << error;
            else
                EXPECT_EQ(error, "");
            EXPECT_EQ(Rows(path), c.After);
            pxwtest::ExpectValidTable(path);
            // The index on Name holds the same records.
            std::vector<std::string> byName = Rows(path, "Name");
            std::sort(byName.begin(), byName.end());
            std::vector<std::string> byKey = c.After;
            std::sort(byKey.begin(), byKey.end());
            EXPECT_EQ(byName, byKey);
        }
    }
}

} // namespace

namespace {

void Append(TTable& t, int id, const char* name) {
    t.Append();
    t.FieldByName("Id").SetValue(TValue::Int(id));
    t.FieldByName("Name").SetValue(TValue::Text(name));
}

std::string PostError(TTable& t) {
    try {
        t.Post();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return "";
}

// Runs `hook` once, the first time this process reaches `point` on `path`.
class THoldAt {
public:
    THoldAt(TWritePoint at, const std::string& path, std::function<void()> hook) {
        SetWriteHook([at, path, hook, this](TWritePoint point, const std::string& table) {
            if (point == at && !Fired && FileNameOf(table) == FileNameOf(path)) {
                Fired = true;
                hook();
            }
        });
    }
    ~THoldAt() { SetWriteHook({}); }
    bool Fired = false;
};

// Another process changed the header's record count: the writer's reload
// finds the blocks disagree and refuses; every later post refuses the same
// way (never runs on what the failed reload left) until the table is sound.
TEST(PxTwoWriters, AWriterThatFailedToLoadIsNeverUsed) {
    pxtest::TTempDir dir;
    const std::string path = MakePeople(dir);
    TTable t;
    t.SetTableName(path);
    t.Open();
    Append(t, 40, "e"); // the writer is open and loaded
    ASSERT_EQ(PostError(t), "");

    const auto sound = pxtest::ReadBytes(path);
    auto damaged = sound;
    damaged.at(6) = static_cast<std::byte>(static_cast<int>(damaged.at(6)) + 1); // NumRecords
    twoproc::TPeer other([&](twoproc::TPeer&) { pxtest::WriteBytes(path, damaged); });
    ASSERT_EQ(other.Join(), 0);

    Append(t, 50, "f");
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_NE(PostError(t).find("must be repaired"), std::string::npos) << attempt;
    pxtest::WriteBytes(path, sound);
    EXPECT_EQ(PostError(t), "");
    EXPECT_EQ(Rows(path), (std::vector<std::string>{"10:c", "20:b", "30:a", "40:e", "50:f"}));
    pxwtest::ExpectValidTable(path);
}

// Right after the commit, before the cursor reads the table again, the table
// cannot be read (another process is rewriting it): the post is committed
// and says so; the cursor reads the table at its next step.
TEST(PxTwoWriters, ACommittedPostIsNeverReportedFailed) {
    pxtest::TTempDir dir;
    const std::string path = MakePeople(dir);
    TTable t;
    t.SetTableName(path);
    t.SetIndexFieldNames("Name");
    t.Open();
    std::vector<std::byte> committed;
    std::string error;
    {
        THoldAt hold(TWritePoint::AfterCommit, path, [&] {
            committed = pxtest::ReadBytes(path);
            auto unreadable = committed;
            std::fill_n(unreadable.begin(), 4, std::byte{0xFF});
            pxtest::WriteBytes(path, unreadable);
        });
        Append(t, 40, "e");
        error = PostError(t);
        ASSERT_TRUE(hold.Fired);
    }
    pxtest::WriteBytes(path, committed);
    EXPECT_EQ(error, "");
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Rows(path), (std::vector<std::string>{"10:c", "20:b", "30:a", "40:e"}));
    std::vector<std::string> seen;
    for (t.First(); !t.Eof(); t.Next())
        seen.push_back(t.FieldByName("Name").Value().AsText());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "e"}));
}

// A reader goes on reading while another process is half-way through a
// commit (the table written, its indexes not yet): it sees the table as it
// was before that commit or after it, never a mix of the two.
TEST(PxTwoWriters, AReaderNeverSeesACommitHalfWay) {
    pxtest::TTempDir dir;
    const std::string path = MakePeople(dir);
    twoproc::TPeer other([&](twoproc::TPeer& self) {
        if (!self.Await())
            return;
        THoldAt hold(TWritePoint::MidApply, path, [&] {
            self.Tell();  // paused half-way
            self.Await(); // until the reader wants the lock
        });
        TTable t;
        t.SetTableName(path);
        t.Open();
        Append(t, 5, "d");
        t.Post();
    });

    TTable reader;
    reader.SetTableName(path);
    reader.SetIndexFieldNames("Name");
    reader.Open();
    other.Run(); // the other process is half-way now
    std::vector<std::string> seen;
    {
        THoldAt release(TWritePoint::BeforeLock, path, [&] { other.Tell(); });
        for (reader.First(); !reader.Eof(); reader.Next())
            seen.push_back(std::to_string(reader.FieldByName("Id").Value().AsInt()) + ":" +
                           reader.FieldByName("Name").Value().AsText());
        if (!release.Fired)
            other.Tell();
    }
    ASSERT_EQ(other.Join(), 0);
    const std::vector<std::string> before = {"30:a", "20:b", "10:c"};
    const std::vector<std::string> after = {"30:a", "20:b", "10:c", "5:d"};
    EXPECT_TRUE(seen == before || seen == after) << ::testing::PrintToString(seen);
    EXPECT_EQ(Rows(path, "Name"), after);
}

// Another process commits after every read the reader makes, for as long as
// the table is not locked: the reader still gets its record, read under the
// table's lock at last, instead of giving up. The other's keys come after
// the record read, which stays where it was.
TEST(PxTwoWriters, AReaderGetsItsRecordWhileOthersCommitAfterEveryRead) {
    pxtest::TTempDir dir;
    const std::string path = MakePeople(dir);
    {
        // Blocks enough that the last record is read from the disk, not
        // from what opening the table read.
        auto writer = TPxWriter::Open(path);
        writer->BeginBatch();
        for (int id = 1000; id < 2000; ++id)
            writer->Insert({TValue::Int(id), TValue::Text("p")});
        writer->CommitBatch();
    }
    twoproc::TPeer other([&](twoproc::TPeer& self) {
        TTable t;
        t.SetTableName(path);
        t.Open();
        for (int id = 3000; self.Await(); ++id) {
            Append(t, id, "z");
            t.Post();
            self.Tell();
        }
    });

    TTable reader;
    reader.SetTableName(path);
    reader.Open();
    int commits = 0;
    std::string error;
    SetWriteHook([&](TWritePoint point, const std::string& table) {
        if (point != TWritePoint::ViewRead || FileNameOf(table) != FileNameOf(path))
            return;
        try {
            TFileLock probe(path, 0);
        } catch (const TEngineError&) {
            return; // the reader holds the lock: nobody commits now
        }
        other.Run();
        ++commits;
    });
    try {
        reader.Last();
    } catch (const EDatabaseError& e) {
        error = e.what();
    }
    SetWriteHook({});
    ASSERT_EQ(other.Join(), 0);
    EXPECT_EQ(error, "");
    EXPECT_GE(commits, 4); // every read but the locked one was overtaken
    EXPECT_EQ(reader.FieldByName("Id").Value().AsInt(), 1999);
    EXPECT_EQ(Rows(path).size(), 1003u + static_cast<unsigned>(commits));
    pxwtest::ExpectValidTable(path);
}

} // namespace
