// Sequential scan of a 1,000,000-record dBASE IV table, decoding every field,
// against plain read() of the same bytes (the physical limit). The table is
// written here byte by byte: NAME C(20), QTY N(10,2), WHEN D, OK L, RATE F(12,4).
#include "BenchRatios.h"
#include "engine/dbase/DbfCursor.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t Records = 1'000'000;

// The process id keeps two runs at the same time from writing one file. The string is built once,
// so the writer, both readers and the final remove all use the same path.
std::string TablePath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() /
         ("morkaline-bench-dbase-" + std::to_string(::getpid()) + ".dbf"))
            .string();
    return path;
}

void WriteTable(const std::string& path) {
    struct TField {
        const char* Name;
        char Type;
        std::uint8_t Length, Decimals;
    } fields[] = {{"NAME", 'C', 20, 0},
                  {"QTY", 'N', 10, 2},
                  {"WHEN", 'D', 8, 0},
                  {"OK", 'L', 1, 0},
                  {"RATE", 'F', 12, 4}};
    // 193 bytes: a 32-byte file header, five 32-byte field descriptors and one terminator byte.
    const std::uint16_t header = 32 + 32 * 5 + 1;
    // 52 bytes: the deletion flag, then the five field widths. It must equal the width the record
    // format below prints, or every record after the first is read shifted.
    const std::uint16_t length = 1 + 20 + 10 + 8 + 1 + 12;
    std::vector<char> h(header, 0);
    h[0] = 0x03;
    h[1] = 124;
    h[2] = 1;
    h[3] = 1;
    // The record count goes to offset 4, the header size to 8 and the record size to 10, copied in
    // host byte order.
    std::memcpy(&h[4], &Records, 4); // little-endian hosts
    std::memcpy(&h[8], &header, 2);
    std::memcpy(&h[10], &length, 2);
    h[29] = 0x57;
    for (int i = 0; i < 5; ++i) {
        // Descriptor i starts at 32 + 32 * i, so QTY (i = 1) starts at byte 64.
        char* d = &h[32 + 32 * static_cast<std::size_t>(i)];
        // At most 10 characters are copied into the zero-filled header, so the name's eleventh
        // byte stays zero and ends it.
        std::strncpy(d, fields[i].Name, 10);
        d[11] = fields[i].Type;
        d[16] = static_cast<char>(fields[i].Length);
        d[17] = static_cast<char>(fields[i].Decimals);
    }
    h[header - 1] = 0x0D;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(h.data(), header);
    std::vector<char> run;
    char record[64];
    for (std::uint32_t r = 0; r < Records; ++r) {
        // The leading space marks the record as not deleted. Every value fits its column, which
        // keeps the record at 52 characters: QTY stays below 14,286 and RATE below 100. Days stop
        // at 28, so each date exists in whatever month it meets.
        std::snprintf(record, sizeof record, " %-20s%10.2f%04u%02u%02u%c%12.4f",
                      ("customer " + std::to_string(r % 9973)).c_str(), (r % 100000) / 7.0,
                      1990 + r % 30, 1 + r % 12, 1 + r % 28, r % 3 ? 'T' : 'F', r / 1e4);
        // Only the 52 record bytes are taken; the terminating zero that snprintf adds must not
        // reach the file.
        run.insert(run.end(), record, record + length);
        // Records are gathered and written about 1 MiB at a time, so the whole table is never held
        // in memory.
        if (run.size() > (1u << 20)) {
            out.write(run.data(), static_cast<std::streamsize>(run.size()));
            run.clear();
        }
    }
    // The end-of-file byte follows the last record, in the same write as whatever records are
    // still unwritten.
    run.push_back(0x1A);
    out.write(run.data(), static_cast<std::streamsize>(run.size()));
}

// The records read; every field of each decoded.
engine::UINT32 ScanWithEngine() {
    // The cursor is opened anew for each scan, so the time of opening is part of the result. The
    // values vector is shared by all records of a scan.
    auto cursor =
        engine::dbase::TDbfCursor::Open(TablePath(), engine::dbiREADONLY, engine::dbiOPENSHARED);
    std::vector<engine::TValue> values;
    const auto count = cursor->RecordCount();
    for (engine::UINT32 i = 0; i < count; ++i) {
        cursor->ReadRecord(i, values);
        benchmark::DoNotOptimize(values.data());
    }
    return count;
}

// Reads the file in 1 MiB blocks and adds up one byte in 64, so that the data is touched at little
// cost. The sum is returned to give the reads a visible result. The buffer is static, so only the
// first call pays for it.
std::uint64_t ReadPlainly() {
    static std::vector<char> buffer(1u << 20);
    const int fd = ::open(TablePath().c_str(), O_RDONLY);
    std::uint64_t sum = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
        for (ssize_t i = 0; i < n; i += 64)
            sum += static_cast<unsigned char>(buffer[static_cast<std::size_t>(i)]);
    ::close(fd);
    return sum;
}

void EngineScan(benchmark::State& state) {
    for (auto _ : state)
        if (ScanWithEngine() != Records)
            state.SkipWithError("the engine read a wrong number of records");
}

void PlainRead(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPlainly());
}

BENCHMARK(EngineScan)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("Writing a %u-record dBASE IV table to %s ...\n", Records, TablePath().c_str());
    WriteTable(TablePath());
    benchratios::TRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratio from runs in turns, so that both meet the same load.
    constexpr int Rounds = 21;
    engine::UINT32 read = 0;
    // The medians come in the order of the functions: [0] is the engine's scan, [1] the plain
    // read. The last scan's record count stays in read for the check below.
    const auto medians = benchratios::AlternatingMedians(
        {[&] { read = ScanWithEngine(); }, [] { benchmark::DoNotOptimize(ReadPlainly()); }},
        Rounds);
    // Removed before the count is checked, so the early return leaves no table behind.
    std::filesystem::remove(TablePath());
    benchmark::Shutdown();
    if (read != Records) {
        std::printf("the engine read %u of %u records\n", read, Records);
        return 1;
    }
    std::printf("\n%u records, every field decoded; in turns, median of %d: scan %.2f ms, plain "
                "read %.2f ms\n",
                Records, Rounds, medians[0] * 1e3, medians[1] * 1e3);
    benchratios::PrintGoal("engine / plain read", medians[0] / medians[1],
                           benchratios::TGoal::AtMost, 4);
    return 0;
}
