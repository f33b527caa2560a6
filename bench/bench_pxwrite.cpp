// The Paradox writer: 100,000 records inserted in random key order into a
// keyed table (in one transaction, and each in a transaction of its own),
// 10,000 of them updated one by one; and the same 100,000 records appended
// to an unkeyed table by the engine and by Debian's pxlib writer, whose rate
// is the peer figure. The keyed cases run again with a maintained secondary
// index on NAME, which every commit keeps. Every transaction of the engine is journalled; the
// disk syncs are off in all runs (pxlib makes none).
#include "BenchRatios.h"
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxSecondaryWriter.h"
#include "engine/paradox/PxWriter.h"
#include "engine/value/Value.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef MORKALINE_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#endif

namespace {

using namespace engine;
using namespace engine::paradox;

// Each case creates its table anew in a folder of this process, opens a writer on it and stores
// rows computed from the record number alone, so the engine and pxlib write the same data. The
// registered cases run first, once each, and their times are kept by the reporter. With pxlib,
// main then plays a few rounds of the indexed insert against pxlib's append. The folder is removed
// after the last table is written, and the remaining goals are worked out from the recorded times.
constexpr int Records = 100'000;
constexpr int Updates = 10'000;

// The process number in the name keeps two runs at the same time out of each other's files. main
// deletes the whole folder at the end, so nothing else may be put there.
std::filesystem::path Folder() {
    static const auto folder = std::filesystem::temp_directory_path() /
                               ("morkaline-bench-write-" + std::to_string(::getpid()));
    return folder;
}

// Returns the path of an empty table, ready for a writer. No writer may still have a table of that
// name open, since its files are deleted first.
std::string FreshTable(const std::string& name, bool keyed, bool indexed = false) {
    std::filesystem::create_directories(Folder());
    // The key index, the journal and the secondary index files go with the table, as they would
    // describe records the new one does not have. Removing a file that does not exist is no error.
    for (const char* ext : {".DB", ".PX", ".DB-journal", ".X02", ".Y02"})
        std::filesystem::remove(Folder() / (name + ext));
    TPxTableShape shape;
    shape.Level = 70;
    // The key is the leading field, ID, so the ids inserted into a keyed table have to be
    // distinct.
    shape.KeyFields = keyed ? 1 : 0;
    shape.Fields = {
        {"ID", 'I', 0}, {"NAME", 'A', 20}, {"AMOUNT", 'N', 0}, {"QTY", 'S', 0}, {"DAY", 'D', 0}};
    const std::string path = (Folder() / (name + ".DB")).string();
    CreatePxTable(path, shape);
    if (indexed) {
        TPxIndexInfo index;
        index.Kind = TPxIndexKind::Single;
        // Fields are numbered from 1, so 2 is NAME. The index is made while the table is empty;
        // each of its entries therefore comes from the writer being timed.
        index.Fields = {2};
        index.Maintained = true;
        CreateSecondaryIndex(path, index);
    }
    return path;
}

// The values stand in the order of the fields in FreshTable. The remainder keeps QTY within a
// 16-bit integer: id 40,000 gives the amount 10000.0, the quantity 10,000 and the day 733,500.
std::vector<TValue> Row(int id) {
    return {TValue::Int(id), TValue::Text("name " + std::to_string(id)), TValue::Float(id * 0.25),
            TValue::Int(id % 30000), TValue::Date(730000 + id % 3650)};
}

// Holds each id from 1 to Records once. The seed is fixed, so every call gives the same order and
// the cases insert the same sequence.
std::vector<int> Shuffled() {
    std::vector<int> ids(Records);
    for (int i = 0; i < Records; ++i)
        ids[static_cast<std::size_t>(i)] = i + 1;
    std::shuffle(ids.begin(), ids.end(), std::mt19937(42));
    return ids;
}

// One run of inserting the records in random key order; false when some are missing.
bool InsertInKeyOrder(const std::vector<int>& ids, bool batched, bool indexed) {
    const std::string path = FreshTable("KEYED", true, indexed);
    auto w = TPxWriter::Open(path);
    // Set before the first insert, so that no commit of the run waits for the disk.
    w->SetSync(false);
    // Without the batch each Insert commits by itself. With it, the records are committed
    // together, before they are counted below.
    if (batched)
        w->BeginBatch();
    for (int id : ids)
        w->Insert(Row(id));
    if (batched)
        w->CommitBatch();
    return w->RecordCount() == Records;
}

// The shuffling stays outside the timed loop, while creating the table and opening the writer are
// part of the time.
void InsertKeyed(benchmark::State& state, bool batched, bool indexed) {
    const auto ids = Shuffled();
    for (auto _ : state)
        if (!InsertInKeyOrder(ids, batched, indexed))
            state.SkipWithError("records missing");
    // The counter holds the records of one iteration and is divided by the time of the whole run,
    // so the rate is right for the single iteration main registers. The other cases count in the
    // same way.
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(Records), benchmark::Counter::kIsRate);
}

// The updates change NAME, so that with the index their entries move.
void UpdateKeyed(benchmark::State& state, bool indexed) {
    const auto ids = Shuffled();
    const std::string path = FreshTable("UPDATED", true, indexed);
    {
        // The table is filled before the timed loop, and the block ends this writer before the
        // loop opens its own on the same file.
        auto w = TPxWriter::Open(path);
        w->SetSync(false);
        w->BeginBatch();
        for (int id : ids)
            w->Insert(Row(id));
        w->CommitBatch();
    }
    for (auto _ : state) {
        auto w = TPxWriter::Open(path);
        w->SetSync(false);
        // The ids are shuffled, so the first 10,000 of them are spread over the whole key range.
        for (int i = 0; i < Updates; ++i) {
            auto row = Row(ids[static_cast<std::size_t>(i)]);
            // The number runs against the id: id 1 becomes "updated 99999" and id 100,000 becomes
            // "updated 0". The key in row[0] is left as it was.
            row[1] = TValue::Text("updated " + std::to_string(Records - row[0].AsInt()));
            // The result of FindKey is dereferenced unchecked, which relies on the filling above
            // having stored every id.
            w->Modify(*w->FindKey({row[0]}), row);
        }
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(Updates), benchmark::Counter::kIsRate);
}

// The ids rise from 1 and no batch is opened, so each record is a commit of its own. Creating the
// table is timed here, as it is in the pxlib case.
void AppendUnkeyed(benchmark::State& state) {
    for (auto _ : state) {
        const std::string path = FreshTable("PLAIN", false);
        auto w = TPxWriter::Open(path);
        w->SetSync(false);
        for (int id = 1; id <= Records; ++id)
            w->Insert(Row(id));
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(Records), benchmark::Counter::kIsRate);
}

#ifdef MORKALINE_HAVE_PXLIB
// One run of pxlib appending the records; false when it cannot make the table.
bool AppendWithPxlib() {
    {
        std::filesystem::create_directories(Folder());
        const std::string path = (Folder() / "PXLIB.DB").string();
        std::filesystem::remove(path);
        pxdoc_t* doc = PX_new();
        struct TDef {
            const char* Name;
            char Type;
            int Length;
        } defs[] = {{"ID", pxfLong, 4},
                    {"NAME", pxfAlpha, 20},
                    {"AMOUNT", pxfNumber, 8},
                    {"QTY", pxfShort, 2},
                    {"DAY", pxfDate, 4}};
        // The array and the names come from the document's allocator because pxlib takes them over
        // with the document; nothing here frees them.
        auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * 5, "fields"));
        for (int i = 0; i < 5; ++i) {
            // The length includes the closing zero, so "ID" takes 3 bytes and the copy below is a
            // complete C string.
            const std::size_t n = std::char_traits<char>::length(defs[i].Name) + 1;
            fields[i].px_fname = static_cast<char*>(doc->malloc(doc, n, "name"));
            std::copy_n(defs[i].Name, n, fields[i].px_fname);
            fields[i].px_ftype = defs[i].Type;
            fields[i].px_flen = defs[i].Length;
            fields[i].px_fdc = 0;
        }
        if (PX_create_file(doc, fields, 5, path.c_str(), pxfFileTypNonIndexDB) < 0) {
            PX_delete(doc);
            return false;
        }
        // 38 is the sum of the field lengths above, 4 + 20 + 8 + 2 + 4, which puts the fields at
        // offsets 0, 4, 24, 32 and 34. A change to defs has to be carried over to the size and the
        // offsets.
        std::vector<char> buf(38);
        for (int id = 1; id <= Records; ++id) {
            // The buffer is reused, so it is cleared to keep bytes of the previous record out of
            // this one.
            std::fill(buf.begin(), buf.end(), 0);
            const std::string name = "name " + std::to_string(id);
            // These are the values of Row for the same id. The two have to change together, or the
            // writers no longer store the same data.
            PX_put_data_long(doc, buf.data(), 4, id);
            PX_put_data_alpha(doc, buf.data() + 4, 20, const_cast<char*>(name.c_str()));
            PX_put_data_double(doc, buf.data() + 24, 8, id * 0.25);
            PX_put_data_short(doc, buf.data() + 32, 2, static_cast<short>(id % 30000));
            PX_put_data_long(doc, buf.data() + 34, 4, 730000 + id % 3650);
            PX_put_record(doc, buf.data());
        }
        PX_close(doc);
        PX_delete(doc);
    }
    return true;
}

void PxlibUnkeyed(benchmark::State& state) {
    for (auto _ : state)
        if (!AppendWithPxlib())
            state.SkipWithError("pxlib cannot create the table");
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(Records), benchmark::Counter::kIsRate);
}
#endif

double Ratio(double a, double b) {
    return b > 0 ? a / b : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The two flags are batched and indexed, in that order.
    benchmark::RegisterBenchmark("write/insert_keyed_one_transaction", InsertKeyed, true, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("write/insert_keyed_each_committed", InsertKeyed, false, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("write/update_keyed_each_committed", UpdateKeyed, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("write/insert_indexed_each_committed", InsertKeyed, false, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("write/update_indexed_each_committed", UpdateKeyed, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("write/append_unkeyed_each_committed", AppendUnkeyed)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
#ifdef MORKALINE_HAVE_PXLIB
    // Called once, ahead of the first PX_new in the benchmark and in the rounds below.
    PX_boot();
    benchmark::RegisterBenchmark("write/pxlib_append_unkeyed", PxlibUnkeyed)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
#endif
    benchratios::TRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
#ifdef MORKALINE_HAVE_PXLIB
    // The keyed table with its index, each insert committed, against pxlib,
    // in turns: the goal holds for every round, not for the rounds' median.
    constexpr int Rounds = 3;
    const auto ids = Shuffled();
    double worst = 0;
    bool wrote = true;
    for (int r = 0; r < Rounds && wrote; ++r) {
        std::vector<double> seconds;
        // The call stands before "&& wrote" so that the run takes place whatever happened earlier,
        // while one failure stays recorded. The other way round, a failure would skip the work and
        // time nothing.
        benchratios::AlternatingTimes({[&] { wrote = InsertInKeyOrder(ids, false, true) && wrote; },
                                       [&] { wrote = AppendWithPxlib() && wrote; }},
                                      seconds);
        // Both write the same number of records, so the rates compare as the inverse of the times:
        // 2.0 s for the engine and 1.5 s for pxlib give 0.75.
        const double ratio = Ratio(seconds[1], seconds[0]);
        std::printf(
            "round %d: indexed, each committed %.2f s, pxlib %.2f s: rate %.2f of pxlib's\n", r + 1,
            seconds[0], seconds[1], ratio);
        // The first round sets the value, since the initial 0 would otherwise win every
        // comparison. Ratios of 0.8, 0.6 and 0.7 leave 0.6.
        worst = r == 0 ? ratio : std::min(worst, ratio);
    }
    // Removed before the check, so the files go after a failed run too. With the error code, a
    // folder that cannot be deleted does not throw and lose the results.
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    if (!wrote) {
        std::printf("a run did not write every record\n");
        return 1;
    }
    benchratios::PrintGoal("indexed insert each committed, the worst round's rate / pxlib's", worst,
                           benchratios::TGoal::AtLeast, 0.5);
#else
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
#endif

    // A fixed iteration count becomes part of a benchmark's name, so these strings have to follow
    // both the names and the Iterations(1) of the registrations.
    const double pxlib = reporter.Seconds("write/pxlib_append_unkeyed/iterations:1");
    const double keyed = reporter.Seconds("write/insert_keyed_one_transaction/iterations:1");
    const double each = reporter.Seconds("write/insert_keyed_each_committed/iterations:1");
    const double plain = reporter.Seconds("write/append_unkeyed_each_committed/iterations:1");
    const double indexed = reporter.Seconds("write/insert_indexed_each_committed/iterations:1");
    // pxlib's time is the numerator of all four ratios, so without it none of them is printed.
    if (pxlib > 0) {
        std::printf("\ninsert rate / pxlib's unkeyed rate, one run each, one after the other\n");
        benchratios::PrintGoal("  keyed, one transaction    ", Ratio(pxlib, keyed),
                               benchratios::TGoal::AtLeast, 0.5);
        benchratios::PrintGoal("  keyed, each committed     ", Ratio(pxlib, each),
                               benchratios::TGoal::AtLeast, 0.5);
        benchratios::PrintGoal("  unkeyed, each committed   ", Ratio(pxlib, plain),
                               benchratios::TGoal::AtLeast, 0.5);
        benchratios::PrintGoal("  keyed + index, each committed", Ratio(pxlib, indexed),
                               benchratios::TGoal::AtLeast, 0.5);
    }
    return 0;
}
