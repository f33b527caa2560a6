// The browse window's grid opened on a table of 1,000,000 records and on one
// of 1,000 (both written by pxlib): the time to open the table and show the
// first screen of rows, the time to jump to the last record and back with
// the grid following, and the peak resident memory of each, in a process of
// its own so that the peaks do not mix. The grid reads only the rows it
// shows, so the large table should cost about what the small one does.
#include "BenchPeakRss.h"
#include "BenchRatios.h"
#include "PxlibTables.h"
#include "engine/components/DataSource.h"
#include "engine/components/Table.h"
#include "platform/DbGrid.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t LargeTable = 1'000'000;
constexpr std::uint32_t SmallTable = 1'000;
constexpr const char* PeakChildFlag = "--open-for-peak-rss";

// A grid of the browse window's size on an open table.
struct TOpenGrid {
    engine::TTable Table;
    engine::TDataSource Source{&Table};
    std::unique_ptr<platform::TDBGrid> Grid;

    explicit TOpenGrid(const std::string& Path) {
        Table.SetTableName(Path);
        Table.SetReadOnly(true);
        Table.Open();
        Grid = std::make_unique<platform::TDBGrid>();
        Grid->resize(431, 230);
        Grid->SetReadOnly(true);
        Grid->SetDataSource(&Source);
        Show();
    }
    ~TOpenGrid() {
        Grid.reset();
        Table.Close();
    }
    // Paints what the grid shows, as the screen would.
    void Show() {
        QPixmap Shot = Grid->grab();
        benchmark::DoNotOptimize(Shot.cacheKey());
    }
};

void OpenGrid(benchmark::State& State, const std::string& Path) {
    std::size_t Rows = 0;
    for (auto _ : State) {
        TOpenGrid Open(Path);
        Rows = Open.Grid->Model().RowsRead();
    }
    State.counters["rows_read"] = static_cast<double>(Rows);
}

// The engine's share of opening: the table alone, with its first record.
void OpenTable(benchmark::State& State, const std::string& Path) {
    for (auto _ : State) {
        engine::TTable Table;
        Table.SetTableName(Path);
        Table.SetReadOnly(true);
        Table.Open();
        benchmark::DoNotOptimize(Table.RecordCount());
    }
}

void JumpToLastAndBack(benchmark::State& State, const std::string& Path) {
    TOpenGrid Open(Path);
    for (auto _ : State) {
        Open.Table.Last();
        Open.Show();
        Open.Table.First();
        Open.Show();
    }
    if (Open.Grid->currentIndex().row() != 0)
        State.SkipWithError("the grid did not follow the table back to its first record");
}

double Ratio(double A, double B) {
    return B > 0 ? A / B : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], PeakChildFlag) == 0) {
        QApplication App(argc, argv);
        try {
            TOpenGrid Open(argv[2]);
            Open.Table.Last();
            Open.Show();
            Open.Table.First();
            Open.Show();
            return Open.Grid->model()->rowCount() > 0 ? 0 : 1;
        } catch (const std::exception& E) {
            std::fprintf(stderr, "%s\n", E.what());
            return 1;
        }
    }
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("Preparing the pxlib tables in %s ...\n",
                benchtables::CacheFolder().string().c_str());
    std::fflush(stdout);
    const std::string Large = benchtables::ScanTable(LargeTable);
    const std::string Small = benchtables::ScanTable(SmallTable);

    benchmark::RegisterBenchmark("open/1000000", OpenGrid, Large)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("open/1000", OpenGrid, Small)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("table_open/1000000", OpenTable, Large)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("table_open/1000", OpenTable, Small)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jump/1000000", JumpToLastAndBack, Large)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jump/1000", JumpToLastAndBack, Small)
        ->Unit(benchmark::kMillisecond);
    benchratios::TRecordingReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    const double OpenLarge = Reporter.Seconds("open/1000000");
    const double OpenSmall = Reporter.Seconds("open/1000");
    const double JumpLarge = Reporter.Seconds("jump/1000000");
    const double JumpSmall = Reporter.Seconds("jump/1000");
    std::printf("\n");
    benchratios::PrintGoal("open 1,000,000 / 1,000 records", Ratio(OpenLarge, OpenSmall),
                           benchratios::TGoal::AtMost, 2);
    benchratios::PrintGoal("jump to last and back, 1,000,000 / 1,000", Ratio(JumpLarge, JumpSmall),
                           benchratios::TGoal::AtMost, 2);
    std::printf("of which the table's own open: %.2f ms and %.2f ms\n",
                Reporter.Seconds("table_open/1000000") * 1e3,
                Reporter.Seconds("table_open/1000") * 1e3);

    const long LargeKiB = benchratios::PeakRssOfChild(PeakChildFlag, Large);
    const long SmallKiB = benchratios::PeakRssOfChild(PeakChildFlag, Small);
    if (LargeKiB > 0 && SmallKiB > 0) {
        std::printf("peak memory: %.1f MiB and %.1f MiB\n", LargeKiB / 1024.0, SmallKiB / 1024.0);
        benchratios::PrintGoal("peak memory apart", (LargeKiB - SmallKiB) / 1024.0,
                               benchratios::TGoal::AtMost, 32, " MiB");
    } else
        std::printf("peak memory: a measuring process failed\n");
    return 0;
}
