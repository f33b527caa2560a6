/*
 * Tests of writing secondary indexes: building their images from a table's records, creating them
 * on disk, and keeping them as records change. The fixture test compares rebuilt images with
 * existing index files; the others make a table with MakePeople or MakeLines, add indexes with
 * CreateSecondaryIndex, and read them back. ExpectIndexReads is the common check, going through a
 * freshly opened table and TPxIndexReader, so changes have to be committed before it is called.
 * Where pxlib is installed, it serves as a second reader of the same files.
 */
#include "engine/EngineError.h"
#include "engine/io/File.h"
#include "engine/io/Journal.h"
#include "engine/io/PathResolve.h"
#include "engine/paradox/PxBlocks.h"
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxIndexReader.h"
#include "engine/paradox/PxSecondaryWriter.h"
#include "engine/paradox/PxTable.h"
#include "engine/paradox/PxWriter.h"
#include "engine/paradox/test_px_lines_support.h"
#include "engine/paradox/test_pxlib_peer.h"
#include "engine/paradox/test_pxwrite_support.h"
#include "engine/test_px_support.h"

#include <cstring>
#include <filesystem>
#include <random>

using namespace engine;
using namespace engine::paradox;
using pxtest::Fixture;

namespace {

// Parses a header from an image still in memory, so it can be compared before the image is written
// to a file.
TPxHeader HeaderOf(std::span<const std::byte> bytes, const std::string& name) {
    return ParsePxHeader(bytes, bytes.size(), name);
}

} // namespace

// The maintained indexes of the fixtures, built again from their tables'
// records, hold the same records under the same header description.
TEST(PxSecondary, RebuildsTheFixturesIndexes) {
    PXTEST_NEED_FIXTURES();
    const std::vector<std::string> tables = {
        "leonhad-paradoxdriver/joins/C.DB",           "leonhad-paradoxdriver/joins/fk1.db",
        "leonhad-paradoxdriver/joins/fk2.db",         "leonhad-paradoxdriver/joins/fk3.db",
        "leonhad-paradoxdriver/joins/fk4.db",         "leonhad-paradoxdriver/joins/multiple.db",
        "leonhad-paradoxdriver/joins/to_multiple.db", "leonhad-paradoxdriver/db/CUSTOMER.DB",
        "leonhad-paradoxdriver/db/AREACODES.DB",      "steinm-pxlib/TypSammlung.DB"};
    // Indexes compared in full, and those compared only in their header.
    int indexes = 0, stale = 0;
    for (const auto& relative : tables) {
        auto table = TPxTable::Open(Fixture(relative));
        const TPxIndexSet set = LoadIndexes(*table);
        for (const TPxIndexInfo& info : set.Indexes()) {
            // The primary index has no secondary image to build.
            if (info.Primary())
                continue;
            SCOPED_TRACE(info.IndexFile);
            TFile xFile(info.IndexFile);
            const TPxHeader x = ReadPxHeader(xFile);
            // The table name and change count are taken over from the existing file; the entries
            // themselves are built from the table's records, so the index file is not compared
            // with itself.
            TPxSecondaryPrevious previous;
            previous.XTableName = x.TableName;
            previous.XChangeCount1 = x.ChangeCount1;
            TPxSecondaryImage image =
                BuildSecondaryImage(table->Header(), info, TableRecords(*table), previous);
            const TPxHeader built = HeaderOf(image.XHeader, "built");
            EXPECT_EQ(built.FileType, x.FileType);
            EXPECT_EQ(built.RecordSize, x.RecordSize);
            EXPECT_EQ(built.NumRecords, x.NumRecords);
            EXPECT_EQ(built.NumKeyFields, x.NumKeyFields);
            EXPECT_EQ(built.IndexFieldNumber, x.IndexFieldNumber);
            EXPECT_EQ(built.IndexName, x.IndexName);
            EXPECT_EQ(built.SortOrderName, x.SortOrderName);
            EXPECT_EQ(built.Version, x.Version);
            EXPECT_EQ(built.IndexStamp, 0xFF);
            ASSERT_EQ(built.Fields.size(), x.Fields.size());
            for (std::size_t i = 0; i < x.Fields.size(); ++i) {
                EXPECT_EQ(built.Fields[i].TypeCode, x.Fields[i].TypeCode);
                EXPECT_EQ(built.Fields[i].SizeByte, x.Fields[i].SizeByte);
                EXPECT_EQ(built.Fields[i].StoredNumber, x.Fields[i].StoredNumber);
                EXPECT_EQ(built.Fields[i].Name, x.Fields[i].Name);
            }
            // What the reader makes of the header is what it made of the original.
            TPxIndexInfo again = DescribeSecondary(table->Header(), built, "built");
            EXPECT_EQ(again.Fields, info.Fields);
            EXPECT_EQ(again.FieldDescending, info.FieldDescending);
            EXPECT_EQ(again.CaseInsensitive, info.CaseInsensitive);
            EXPECT_EQ(again.Unique, info.Unique);
            EXPECT_EQ(again.Maintained, info.Maintained);
            EXPECT_EQ(again.Name, info.Name);

            // An index file that no longer fits its table (TypSammlung.X0C
            // points at blocks the table does not have) is only compared in
            // its header.
            if (!TPxIndexReader(*table, info).OrderFromIndexFile()) {
                // The header checks above have already run for this index; only the comparison of
                // records is left out.
                ++stale;
                continue;
            }
            pxtest::TTempDir dir;
            // ChainRecords reads from a path, so the images go to files first. It gives the
            // records alone, which leaves differences in the headers out of this comparison.
            pxtest::WriteBytes(dir / "x", XFileBytes(image));
            pxtest::WriteBytes(dir / "y", YFileBytes(image));
            EXPECT_EQ(pxwtest::ChainRecords(dir / "x"), pxwtest::ChainRecords(info.IndexFile));
            if (!info.TreeFile.empty()) {
                EXPECT_EQ(pxwtest::ChainRecords(dir / "y"), pxwtest::ChainRecords(info.TreeFile));
                const TPxHeader y = HeaderOf(image.Y.Header, "built tree");
                // The tree carries the change count of the index file it belongs to. Equal values
                // mark the pair as up to date; UpdateFollowsTheRecords relies on them differing.
                EXPECT_EQ(y.IndexStamp, built.ChangeCount1);
            }
            ++indexes;
        }
    }
    // Exact counts keep the test from passing when indexes are not found or fall back to the
    // header check unnoticed.
    EXPECT_EQ(indexes, 12);
    EXPECT_EQ(stale, 1);
}

namespace {

// People(Id I key, Name A12, City A10, Born D): level 7, small blocks so that
// the indexes take several blocks and their trees two levels.
std::string MakePeople(const pxtest::TTempDir& dir, int count, bool keyed = true) {
    TPxTableShape shape;
    shape.Level = 70;
    shape.BlockSizeCode = 1;
    shape.Fields = {{"Id", 'I', 0}, {"Name", 'A', 12}, {"City", 'A', 10}, {"Born", 'D', 0}};
    shape.KeyFields = keyed ? 1 : 0;
    const std::string path = dir / "PEOPLE.DB";
    CreatePxTable(path, shape);
    auto w = TPxWriter::Open(path);
    w->SetSync(false);
    // The inserts form one batch, which CommitBatch ends after the loop.
    w->BeginBatch();
    // The mixed case makes a difference between the plain and the case-insensitive index: "Athens"
    // and "athens" count as equal only in the latter.
    const char* cities[] = {"berlin", "Athens", "cairo", "Dakar", "athens"};
    for (int i = 0; i < count; ++i) {
        // Since 7919 is prime, the ids are distinct as long as count is not a multiple of it. With
        // a count of 20 they begin 1, 20, 19. The product fits an int for the counts used here, up
        // to 4000.
        const int id = (i * 7919) % count + 1; // every id once, out of order
        // Names and cities repeat, with 37 and 5 different values, while the date is one day
        // further for each id. That makes Born fit for a unique index and City not.
        w->Insert({TValue::Int(id), TValue::Text("N" + std::to_string(id % 37)),
                   TValue::Text(cities[id % 5]), TValue::Date(pxtest::Day(1950, 1, 1) + id)});
    }
    w->CommitBatch();
    return path;
}

// Describes a maintained index; callers set the other options on the result. Field numbers count
// from 1. The name may stay empty for the single kind, which is named after its field.
TPxIndexInfo Index(TPxIndexKind kind, std::vector<std::uint16_t> fields, std::string name = {}) {
    TPxIndexInfo i;
    i.Kind = kind;
    i.Fields = std::move(fields);
    i.Name = std::move(name);
    i.Maintained = true;
    return i;
}

// Checks through the reader that the index file gives the order of the
// field values and that its tree finds every value.
void ExpectIndexReads(const std::string& path, const std::string& indexName) {
    // A failed ASSERT leaves only this function, so a caller looping over several indexes still
    // checks the rest.
    auto table = TPxTable::Open(path);
    const TPxIndexSet set = LoadIndexes(*table);
    const TPxIndexInfo* info = set.Find(indexName);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->OutOfDate);
    TPxIndexReader reader(*table, *info);
    ASSERT_TRUE(reader.OrderFromIndexFile());
    const auto& order = reader.Order();
    // Each record needs its entry, so a missing or surplus one shows here before the order is
    // looked at.
    ASSERT_EQ(order.size(), table->RecordCount());
    std::vector<std::byte> previous, key;
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto record = table->ReadRecord(order[i].Block, order[i].Slot);
        key.clear();
        for (std::uint16_t n : info->Fields) {
            // Joins the stored bytes of the indexed fields in the index's own order. For fields
            // {3, 2} of MakePeople that is 10 bytes of City followed by 12 of Name.
            const auto& f = table->Fields()[n - 1u];
            key.insert(key.end(), record.begin() + f.Offset, record.begin() + f.Offset + f.Size);
        }
        if (i > 0) {
            // The comparison is the index's own, which takes in direction and case. A descending
            // index therefore passes the same test of not decreasing.
            ASSERT_LE(reader.Key().Compare(previous, key), 0) << "at " << i;
            if (info->Unique) {
                ASSERT_LT(reader.Key().Compare(previous, key), 0) << "at " << i;
            }
        }
        auto seek = reader.Seek(key);
        EXPECT_TRUE(seek.Found);
        // Equal values share one seek result, which may be an earlier entry: if entries 4 to 6 are
        // equal, seeking from 6 may give 4. It may never lie behind the entry itself.
        EXPECT_LE(seek.Position, i);
        previous = key;
    }
}

} // namespace

TEST(PxSecondary, CreatedIndexesReadBackInOrder) {
    pxtest::TTempDir dir;
    // Enough records for the tree to need a second level, which is checked at the end.
    const std::string path = MakePeople(dir, 4000);
    // Single field: .X03, named after the field.
    EXPECT_EQ(FileNameOf(CreateSecondaryIndex(path, Index(TPxIndexKind::Single, {3}))),
              "PEOPLE.X03");
    // Composite, case-insensitive.
    TPxIndexInfo cityName = Index(TPxIndexKind::Composite, {3, 2}, "CityName");
    cityName.CaseInsensitive = true;
    EXPECT_EQ(FileNameOf(CreateSecondaryIndex(path, cityName)), "PEOPLE.XG0");
    // Descending on one field (level 7).
    TPxIndexInfo born = Index(TPxIndexKind::Composite, {4}, "BornDown");
    // One flag for each indexed field, in the order of Fields.
    born.FieldDescending = {true};
    EXPECT_EQ(FileNameOf(CreateSecondaryIndex(path, born)), "PEOPLE.XG1");
    // Unique: the dates are all different.
    TPxIndexInfo unique = Index(TPxIndexKind::Composite, {4, 2}, "Unique");
    unique.Unique = true;
    CreateSecondaryIndex(path, unique);

    // "City" was never given as a name; the single index took it from field 3.
    for (const char* name : {"City", "CityName", "BornDown", "Unique"}) {
        SCOPED_TRACE(name);
        ExpectIndexReads(path, name);
    }
    auto table = TPxTable::Open(path);
    const TPxIndexSet set = LoadIndexes(*table);
    EXPECT_TRUE(set.Find("CityName")->CaseInsensitive);
    EXPECT_TRUE(set.Find("BornDown")->Descending);
    EXPECT_TRUE(set.Find("Unique")->Unique);
    // Several blocks of 1 KiB: the tree has a level above the leaves.
    TFile y(set.Find("City")->TreeFile);
    EXPECT_GE(ReadPxHeader(y).IndexLevels, 2);
}

TEST(PxSecondary, RefusesIndexesTheTableCannotHave) {
    pxtest::TTempDir dir;
    const std::string path = MakePeople(dir, 20);
    // Among 20 people each of the five cities occurs four times, so a unique index on City cannot
    // be built.
    TPxIndexInfo unique = Index(TPxIndexKind::Composite, {3}, "UniqueCity");
    unique.Unique = true;
    struct TCase {
        const char* Name;
        TPxIndexInfo Info;
        DBIResult Code;
    };
    TPxIndexInfo caseSingle = Index(TPxIndexKind::Single, {2});
    caseSingle.CaseInsensitive = true;
    const std::vector<TCase> cases = {
        {"values repeat in a unique index", unique, DBIERR_CONSTRAINT},
        {"no such field", Index(TPxIndexKind::Single, {9}), DBIERR_INVALIDPARAM},
        {"a field twice", Index(TPxIndexKind::Composite, {2, 2}, "Twice"), DBIERR_INVALIDPARAM},
        {"composite without a name", Index(TPxIndexKind::Composite, {2, 3}), DBIERR_INVALIDPARAM},
        {"single kind with options", caseSingle, DBIERR_INVALIDPARAM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            CreateSecondaryIndex(path, c.Info);
            // Reached only if the call did not throw, which is a failure for each of these cases.
            ADD_FAILURE() << "created";
        } catch (const TEngineError& e) {
            EXPECT_EQ(e.Code(), c.Code) << e.what();
        }
    }
    // Nothing was left behind by the refused ones.
    EXPECT_TRUE(SecondaryIndexFiles(path).empty());
    // The same request is good once and refused the second time, because the index then exists.
    CreateSecondaryIndex(path, Index(TPxIndexKind::Single, {2}));
    EXPECT_THROW(CreateSecondaryIndex(path, Index(TPxIndexKind::Single, {2})), TEngineError);
}

// After the records change, the maintained index is built again inside the
// change's journal and the non-maintained one is marked out of date.
TEST(PxSecondary, UpdateFollowsTheRecords) {
    pxtest::TTempDir dir;
    const std::string path = MakePeople(dir, 300);
    // A maintained index on Name and one on City that is not, so that one update has to treat them
    // differently.
    CreateSecondaryIndex(path, Index(TPxIndexKind::Single, {2}));
    TPxIndexInfo loose = Index(TPxIndexKind::Composite, {3}, "Loose");
    loose.Maintained = false;
    CreateSecondaryIndex(path, loose);
    ExpectIndexReads(path, "Loose");

    // The data changes while the index files are away (the writer keeps none).
    const std::filesystem::path aside = dir.Path() / "aside";
    // With the index files moved away the writer finds none to keep, and the table runs ahead of
    // them. This sets up the stale state that Update is then called on directly.
    std::filesystem::create_directory(aside);
    for (const auto& f : SecondaryIndexFiles(path))
        std::filesystem::rename(f, aside / FileNameOf(f));
    {
        auto w = TPxWriter::Open(path);
        w->SetSync(false);
        // Records are numbered by position and close up after a delete. Counting n upwards thus
        // removes original records 0, 2, 4 and so on to 198, which thins out the first part of the
        // table.
        for (std::uint64_t n = 0; n < 100; ++n)
            w->Delete(n);
        for (int id = 1000; id < 1100; ++id)
            w->Insert({TValue::Int(id), TValue::Text("Z" + std::to_string(id)), TValue::Text("x"),
                       TValue()});
    }
    for (const auto& f : std::filesystem::directory_iterator(aside))
        std::filesystem::rename(f.path(), dir.Path() / f.path().filename());

    {
        auto table = TPxTable::Open(path);
        // Made once the old index files are back in place, as these are what it has to bring up to
        // date.
        TPxSecondaryWriter writer(path, table->Header());
        writer.Update(table->Header(), TableRecords(*table));
        // Update only gathers the changed files; the commit below is what puts them on disk,
        // together.
        EXPECT_EQ(writer.Files().size(), 3u); // .X/.Y of the maintained one, .X of the other
        TJournal::Commit(path, writer.Files(), false);
    }
    ExpectIndexReads(path, "Name");
    auto table = TPxTable::Open(path);
    const TPxIndexSet set = LoadIndexes(*table);
    TFile x(set.Find("Loose")->IndexFile), y(set.Find("Loose")->TreeFile);
    // The non-maintained index is not rebuilt. Its index file now has another change count than
    // the stamp in its tree, and this difference marks it as out of date.
    EXPECT_NE(ReadPxHeader(x).ChangeCount1, ReadPxHeader(y).IndexStamp);
}

// Changes through the table writer keep every maintained index valid, and a
// value a unique index already holds refuses the change as a whole.
TEST(PxSecondary, WriterKeepsTheIndexes) {
    pxtest::TTempDir dir;
    const std::string path = MakePeople(dir, 200);
    CreateSecondaryIndex(path, Index(TPxIndexKind::Single, {3}));
    TPxIndexInfo cityName = Index(TPxIndexKind::Composite, {3, 2}, "CityName");
    cityName.CaseInsensitive = true;
    CreateSecondaryIndex(path, cityName);
    // The new dates of the inserts must stay clear of those present, or this unique index would
    // refuse them.
    TPxIndexInfo born = Index(TPxIndexKind::Composite, {4}, "Born");
    born.Unique = true;
    CreateSecondaryIndex(path, born);
    auto w = TPxWriter::Open(path);
    w->SetSync(false);
    std::mt19937 rng(5);
    for (int step = 0; step < 60; ++step) {
        // Lies above the 200 ids already there and differs in each step, so an insert never
        // repeats a key.
        const int id = 1000 + step;
        switch (rng() % 3) {
        case 0:
            w->Insert({TValue::Int(id), TValue::Text("New" + std::to_string(step)),
                       TValue::Text(step % 2 ? "Zurich" : "aachen"),
                       TValue::Date(pxtest::Day(2001, 1, 1) + step)});
            break;
        case 1: {
            const std::uint64_t n = rng() % w->RecordCount();
            auto row = w->Read(n);
            // Only City changes, so the record keeps its key and its unique date while its entries
            // move in two of the three indexes.
            row[2] = TValue::Text("Moved" + std::to_string(step % 4));
            w->Modify(n, row);
            break;
        }
        default:
            // At most 60 of the 200 records can go, so the count is never zero in the remainder.
            w->Delete(rng() % w->RecordCount());
        }
    }
    const std::uint64_t count = w->RecordCount();
    // The key 5000 is new, so of the values in the next insert only this date, already held by
    // record 0, can cause the refusal.
    const TValue taken = w->Read(0)[3];
    EXPECT_THROW(w->Insert({TValue::Int(5000), TValue::Text("Twin"), TValue::Text("x"), taken}),
                 TEngineError);
    // The refused insert must leave the table as it was; the reads below check the same of the
    // indexes.
    EXPECT_EQ(w->RecordCount(), count);
    // Released first, so the indexes are read from the files as the writer left them.
    w.reset();
    for (const char* name : {"City", "CityName", "Born"}) {
        SCOPED_TRACE(name);
        ExpectIndexReads(path, name);
    }
}

#ifdef MORKALINE_HAVE_PXLIB
TEST(PxSecondary, PxlibReadsTheIndexFiles) {
    pxtest::TTempDir dir;
    const std::string path = MakePeople(dir, 500);
    TPxIndexInfo cityName = Index(TPxIndexKind::Composite, {3, 2}, "CityName");
    cityName.CaseInsensitive = true;
    // The call returns the path of the index file, which pxlib opens as a plain table. One index
    // of each kind is tried.
    for (const std::string& x : {CreateSecondaryIndex(path, Index(TPxIndexKind::Single, {2})),
                                 CreateSecondaryIndex(path, cityName)})
        pxtest::ExpectPxlibReadsTheRecords(x);
}
#endif

// A detail table keyed on (Master, Line), indexed on Master alone and on
// Line alone, as real detail tables are: the key field is in each entry
// twice, as the index field and in the whole copy of the key.
TEST(PxSecondary, IndexesOnKeyFieldsAreWrittenAndKept) {
    pxtest::TTempDir dir;
    const std::string path = pxlines::MakeLines(dir);
    const std::string byMaster = dir / "LINES.XG0", byLine = dir / "LINES.X02";
    {
        // The file is closed again at the end of this scope, before the records change.
        TFile file(byMaster);
        const TPxHeader x = ReadPxHeader(file);
        // Three key fields are the index field Master and the table's key of Master and Line; the
        // fourth field is the block number. The stored numbers count positions in the entry, so
        // the two copies of Master have 1 and 2.
        EXPECT_EQ(x.NumFields, 4);
        EXPECT_EQ(x.NumKeyFields, 3);
        std::vector<std::string> names;
        std::vector<std::uint16_t> numbers;
        for (const auto& f : x.Fields) {
            names.push_back(f.Name);
            numbers.push_back(f.StoredNumber);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Master", "Master", "Line", "Blk Num"}));
        EXPECT_EQ(numbers, (std::vector<std::uint16_t>{1, 2, 3, 4}));
    }
    // Checked once as written and again after the changes below, so a failure tells creating from
    // keeping.
    for (const char* name : {"ByMaster", "Line"}) {
        SCOPED_TRACE(name);
        ExpectIndexReads(path, name);
    }

    pxlines::ChangeLines(path);
    for (const char* name : {"ByMaster", "Line"}) {
        SCOPED_TRACE(name);
        ExpectIndexReads(path, name);
    }
#ifdef MORKALINE_HAVE_PXLIB
    // The comparison is made after the changes, on index files the writer has updated and not just
    // created.
    pxtest::ExpectPxlibReadsTheRecords(byMaster);
    pxtest::ExpectPxlibReadsTheRecords(byLine);
#endif
}
