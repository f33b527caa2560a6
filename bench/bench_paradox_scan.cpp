// Sequential scan of a 1,000,000-record table written by pxlib, decoding
// every field: the engine against pxlib reading record by record, and against
// plain read() of the same bytes (the physical limit), both on a copy made as
// `cp` makes it and timed in turns. Then the peak resident memory of a scan of
// 10,000 and of 1,000,000 records, each in a process of its own so that the
// peaks do not mix.
#include "BenchPeakRss.h"
#include "BenchRatios.h"
#include "PxlibTables.h"
#include "engine/EngineError.h"
#include "engine/paradox/PxTable.h"
#include "engine/value/Value.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The program runs in two roles, chosen by its arguments. Started plainly, it prepares a large and
// a small table, times the registered scans, repeats the engine's scan and the plain read in
// turns, and then starts itself once per table to learn the peak memory. Started with the child
// flag and a path, it only scans that table and reports by its exit status. The scan functions
// share one signature and return what they counted, so that one template can time them and reject
// a run that read too little.
constexpr std::uint32_t BigTable = 1'000'000;
constexpr std::uint32_t SmallTable = 10'000;
constexpr const char* RssChildFlag = "--scan-for-peak-rss";

// Next has to succeed before each ReadRecord, the first included. One vector serves the whole
// scan, so the memory figure does not grow with values kept from earlier records.
std::uint64_t ScanWithEngine(const std::string& path) {
    const auto table = engine::paradox::TPxTable::Open(path);
    auto cursor = table->Scan();
    std::vector<engine::TValue> values;
    std::uint64_t n = 0;
    while (cursor.Next()) {
        cursor.ReadRecord(values);
        benchmark::DoNotOptimize(values.data());
        ++n;
    }
    return n;
}

// Walks the records by number and decodes each field by its type. A table that cannot be opened
// gives 0 and an unreadable record ends the loop early; either way the count falls short of what
// Run expects.
std::uint64_t ScanWithPxlib(const std::string& path) {
    pxdoc_t* doc = PX_new();
    if (PX_open_file(doc, path.c_str()) < 0) {
        PX_delete(doc);
        return 0;
    }
    const int count = PX_get_num_records(doc);
    const int fieldCount = doc->px_head->px_numfields;
    const pxfield_t* fields = PX_get_fields(doc);
    std::vector<char> record(static_cast<std::size_t>(PX_get_recordsize(doc)));
    std::uint64_t n = 0;
    for (int r = 0; r < count; ++r) {
        if (!PX_get_record(doc, r, record.data()))
            break;
        // A record is its fields packed one after another, so p is moved by each field's length to
        // reach the next.
        char* p = record.data();
        for (int f = 0; f < fieldCount; ++f) {
            const int len = fields[f].px_flen;
            switch (fields[f].px_ftype) {
            case pxfAlpha: {
                char* s = nullptr;
                // The string is allocated by the document, so it goes back through the document's
                // own free, once per value; otherwise a million records would pile up their
                // strings.
                if (PX_get_data_alpha(doc, p, len, &s) > 0) {
                    benchmark::DoNotOptimize(s);
                    doc->free(doc, s);
                }
                break;
            }
            // The cases are grouped by how a value is stored, not by what it means: a timestamp is
            // read as a double, and a date further down as a long.
            case pxfNumber:
            case pxfCurrency:
            case pxfTimestamp: {
                double d = 0;
                PX_get_data_double(doc, p, len, &d);
                benchmark::DoNotOptimize(d);
                break;
            }
            case pxfShort: {
                short s = 0;
                PX_get_data_short(doc, p, len, &s);
                benchmark::DoNotOptimize(s);
                break;
            }
            case pxfLong:
            case pxfDate: {
                long l = 0;
                PX_get_data_long(doc, p, len, &l);
                benchmark::DoNotOptimize(l);
                break;
            }
            case pxfLogical: {
                char b = 0;
                PX_get_data_byte(doc, p, len, &b);
                benchmark::DoNotOptimize(b);
                break;
            }
            default:
                break;
            }
            // This step is outside the switch, so a field of a type not decoded above is still
            // passed over and the next one starts at its own offset.
            p += len;
        }
        ++n;
    }
    PX_close(doc);
    PX_delete(doc);
    return n;
}

// Returns bytes, not records. The end of the file and a read error both end the loop, so a failure
// shows as a total below the file's size.
std::uint64_t PlainRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    // Static, so the 1 MiB buffer is allocated and zeroed on the first call only and later rounds
    // time just the reading.
    static std::vector<char> buffer(1 << 20);
    std::uint64_t total = 0;
    ssize_t got;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
        benchmark::DoNotOptimize(buffer.data());
        total += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    return total;
}

// The expected figure is in the unit Scan returns: records for the two scans, bytes for PlainRead.
template <std::uint64_t (*Scan)(const std::string&)>
void Run(benchmark::State& state, const std::string& path, std::uint64_t expected) {
    for (auto _ : state) {
        const auto n = Scan(path);
        if (n != expected) {
            // SkipWithError does not leave a range-based loop by itself, hence the break after it.
            state.SkipWithError(
                ("read " + std::to_string(n) + " of " + std::to_string(expected)).c_str());
            break;
        }
    }
    // Items are counted as records even for the plain read, so the items per second of all the
    // runs can be compared directly.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * BigTable);
}

double Ratio(double a, double b) {
    return b > 0 ? a / b : 0.0;
}

// The engine's scan and a plain read of the same copied file, in turns.
double ScanOverPlainRead(const std::string& copy) {
    constexpr int Rounds = 31;
    std::uint64_t records = 0, bytes = 0;
    // Each round overwrites the two counts, so the check below sees those of the last round. The
    // medians come in the order of the lambdas: scan first, read second.
    const auto medians = benchratios::AlternatingMedians(
        {[&] { records = ScanWithEngine(copy); }, [&] { bytes = PlainRead(copy); }}, Rounds);
    // 0.0 marks a wrong count; main takes a result that is not positive as a failure.
    if (records != BigTable || bytes != std::filesystem::file_size(copy))
        return 0.0;
    std::printf("in turns on a copy, median of %d: scan %.2f ms, plain read %.2f ms\n", Rounds,
                medians[0] * 1e3, medians[1] * 1e3);
    return Ratio(medians[0], medians[1]);
}

} // namespace

int main(int argc, char** argv) {
    // Tested before the benchmark library sees the arguments and before the tables are prepared,
    // so that neither adds to the child's peak memory.
    if (argc == 3 && std::strcmp(argv[1], RssChildFlag) == 0) {
        try {
            return ScanWithEngine(argv[2]) > 0 ? 0 : 1;
        } catch (const engine::TEngineError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    std::printf("Preparing the pxlib tables in %s ...\n",
                benchtables::CacheFolder().string().c_str());
    // Flushed so that the message is visible while the tables are still being prepared.
    std::fflush(stdout);
    const std::string big = benchtables::ScanTable(BigTable);
    const std::string small = benchtables::ScanTable(SmallTable);
    const std::string copy = benchtables::CopiedTable(big);
    // Measured on the original but also expected from the plain read of the copy, so the copy must
    // have the same length.
    const auto bytes = static_cast<std::uint64_t>(std::filesystem::file_size(big));

    benchmark::RegisterBenchmark("scan/engine", Run<ScanWithEngine>, big, BigTable)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scan/pxlib", Run<ScanWithPxlib>, big, BigTable)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scan/engine_on_copy", Run<ScanWithEngine>, copy, BigTable)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scan/plain_read_of_copy", Run<PlainRead>, copy, bytes)
        ->Unit(benchmark::kMillisecond);
    benchratios::TRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double engine = reporter.Seconds("scan/engine");
    const double pxlib = reporter.Seconds("scan/pxlib");
    std::printf("\n%u records, %llu bytes, every field decoded\n", BigTable,
                static_cast<unsigned long long>(bytes));
    // Times are divided the other way round from the rates: 300 ms for pxlib and 100 ms for the
    // engine give 3.0, the engine being three times as fast.
    if (engine > 0 && pxlib > 0)
        benchratios::PrintGoal("pxlib / engine     ", Ratio(pxlib, engine),
                               benchratios::TGoal::AtLeast, 3);
    const double overPlain = ScanOverPlainRead(copy);
    if (overPlain <= 0) {
        std::printf("the scan of the copy read a wrong number of records\n");
        return 1;
    }
    benchratios::PrintGoal("engine / plain read", overPlain, benchratios::TGoal::AtMost, 3);

    const long smallKiB = benchratios::PeakRssOfChild(RssChildFlag, small);
    const long bigKiB = benchratios::PeakRssOfChild(RssChildFlag, big);
    if (smallKiB < 0 || bigKiB < 0) {
        std::printf("peak RSS: a scan process failed\n");
        return 1;
    }
    // The difference leaves out what both processes need whatever the table's size. Peaks of
    // 20,480 and 28,672 KiB give a growth of 8.0 MiB, within the goal of 16.
    const double growthMiB = static_cast<double>(bigKiB - smallKiB) / 1024.0;
    std::printf("peak RSS of a scan: %u records %.1f MiB, %u records %.1f MiB\n", SmallTable,
                smallKiB / 1024.0, BigTable, bigKiB / 1024.0);
    benchratios::PrintGoal("growth of the peak RSS", growthMiB, benchratios::TGoal::AtMost, 16,
                           " MiB");
    return 0;
}
