// `morkaline-db info` over every Paradox table of the fixtures: the time per
// table to read its whole structure (header, fields, indexes, validity
// checks, referential integrity), with pxlib opening the same .DB and reading
// its header and field list beside it; then the whole set, each table once,
// against pxlib opening them all, in turns.
#include "BenchPeakRss.h"
#include "BenchRatios.h"
#include "tools/morkaline-db/Commands.h"

#include <benchmark/benchmark.h>

#ifdef MORKALINE_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ParadoxTables(const fs::path& root) {
    std::vector<fs::path> tables;
    if (!fs::is_directory(root))
        return tables;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (e.is_regular_file() && ext == ".DB")
            tables.push_back(e.path());
    }
    std::sort(tables.begin(), tables.end());
    return tables;
}

int RunInfo(const std::string& path) {
    std::ostringstream out, err;
    const int code = morkalinedb::RunInfoCommand({path}, out, err);
    benchmark::DoNotOptimize(out);
    return code;
}

void Info(benchmark::State& state, const std::string& path) {
    int code = 0;
    for (auto _ : state)
        code = RunInfo(path);
    // Damaged fixtures are meant to fail; the time of the failure is the figure.
    state.SetLabel(code == morkalinedb::ExitOk ? "ok" : "error");
}

#ifdef MORKALINE_HAVE_PXLIB
void Quiet(pxdoc_t*, int, const char*, void*) {}

void OpenWithPxlib(const std::string& path) {
    pxdoc_t* doc = PX_new2(Quiet, nullptr, nullptr, nullptr);
    if (PX_open_file(doc, path.c_str()) == 0) {
        benchmark::DoNotOptimize(PX_get_fields(doc));
        PX_close(doc);
    }
    PX_delete(doc);
}

void PxlibHeader(benchmark::State& state, const std::string& path) {
    for (auto _ : state)
        OpenWithPxlib(path);
}
#endif

constexpr const char* InfoChildFlag = "--info-of-every-table";
constexpr const char* PxlibChildFlag = "--pxlib-opens-every-table";

} // namespace

int main(int argc, char** argv) {
    const fs::path root = fs::path(MORKALINE_FIXTURES) / "paradox";
    const auto tables = ParadoxTables(root);
    // A process of its own: `morkaline-db info` of every table, as a script
    // runs it over the folder, or pxlib opening every table.
    if (argc == 3 && std::strcmp(argv[1], InfoChildFlag) == 0) {
        std::vector<std::string> args;
        for (const auto& t : tables)
            args.push_back(t.string());
        std::ostringstream out, err;
        morkalinedb::RunInfoCommand(args, out, err);
        return out.str().empty() ? 1 : 0;
    }
#ifdef MORKALINE_HAVE_PXLIB
    if (argc == 3 && std::strcmp(argv[1], PxlibChildFlag) == 0) {
        for (const auto& t : tables)
            OpenWithPxlib(t.string());
        return 0;
    }
#endif
    benchmark::Initialize(&argc, argv);
    if (tables.empty()) {
        std::printf("no Paradox tables under %s: nothing to measure\n", root.string().c_str());
        return 0;
    }
    std::vector<std::string> names;
    for (const auto& t : tables) {
        const std::string name = fs::relative(t, root).string();
        names.push_back(name);
        benchmark::RegisterBenchmark(("info/" + name).c_str(), Info, t.string())
            ->Unit(benchmark::kMicrosecond);
#ifdef MORKALINE_HAVE_PXLIB
        benchmark::RegisterBenchmark(("pxlib/" + name).c_str(), PxlibHeader, t.string())
            ->Unit(benchmark::kMicrosecond);
#endif
    }
    benchratios::TRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double total = 0, totalPx = 0;
    std::printf("\n%-58s %12s %12s %8s\n", "table", "info (us)", "pxlib (us)", "ratio");
    for (const auto& name : names) {
        const double info = reporter.Seconds("info/" + name) * 1e6;
        const double px = reporter.Seconds("pxlib/" + name) * 1e6;
        if (info <= 0)
            continue;
        total += info;
        totalPx += px;
        std::printf("%-58s %12.1f %12.1f %8.2f\n", name.c_str(), info, px,
                    px > 0 ? info / px : 0.0);
    }
    std::printf("%zu tables: info %.1f us per table on average", tables.size(),
                total / static_cast<double>(tables.size()));
    if (totalPx > 0)
        std::printf(", %.2fx pxlib's header read", total / totalPx);
    std::printf("\n");
#ifdef MORKALINE_HAVE_PXLIB
    // The whole set, as a script running info over a folder meets it: each
    // table once, the engine's round and pxlib's in turns.
    constexpr int Rounds = 31;
    const auto medians = benchratios::AlternatingMedians({[&] {
                                                              for (const auto& t : tables)
                                                                  RunInfo(t.string());
                                                          },
                                                          [&] {
                                                              for (const auto& t : tables)
                                                                  OpenWithPxlib(t.string());
                                                          }},
                                                         Rounds);
    std::printf("the %zu tables in one process, in turns, median of %d: info %.2f ms, pxlib "
                "opening them %.2f ms: %.2fx\n",
                tables.size(), Rounds, medians[0] * 1e3, medians[1] * 1e3, medians[0] / medians[1]);
    // The figure as a user meets it: one command over the tables, a process
    // each, started afresh (the code pages are read anew, as they are).
    bool ran = true;
    rusage usage{};
    const auto processes = benchratios::AlternatingMedians(
        {[&] { ran = benchratios::RunSelf(InfoChildFlag, "", usage) && ran; },
         [&] { ran = benchratios::RunSelf(PxlibChildFlag, "", usage) && ran; }},
        Rounds);
    if (!ran) {
        std::printf("a measuring process failed\n");
        return 1;
    }
    std::printf("the %zu tables, a process each, in turns, median of %d: morkaline-db info %.2f "
                "ms, pxlib opening them %.2f ms\n",
                tables.size(), Rounds, processes[0] * 1e3, processes[1] * 1e3);
    benchratios::PrintGoal("info / pxlib's open", processes[0] / processes[1],
                           benchratios::TGoal::AtMost, 1.2);
#endif
    return 0;
}
