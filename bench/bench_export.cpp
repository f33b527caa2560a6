// Exporting the map: a 2,000-box map with its links against a 50-box one in every format,
// picture and file together, with the time per box; and the peak memory of a 2,000-box PNG at
// full size.

#include "BenchPeakRss.h"
#include "BenchRatios.h"
#include "printing/MapPicture.h"
#include "printing/PictureFile.h"
#include "printing/SampleMapBoxes.h" // tests/printing

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Followed by a box count, this makes the program export one PNG and exit, instead of running the
// benchmarks.
constexpr const char* PeakChildFlag = "--peak-png";
constexpr int Small = 50;
constexpr int Large = 2000;

// The sample database's ten tables, copied until the map holds Boxes boxes, in rows of 20.
struct TMapOf {
    // The number of copies is rounded up to whole sets of ten, then the surplus is deleted from
    // the end: 55 boxes would take 6 copies, 60 boxes, and lose 5. takeLast only unlinks a box, so
    // it is deleted here.
    explicit TMapOf(int Boxes) : Map(20, (Boxes + 9) / 10) {
        while (Map.Boxes.size() > Boxes)
            delete Map.Boxes.takeLast();
    }
    TSampleMap Map;
};

// Made when first needed and gone before the application is.
std::unique_ptr<TMapOf> SmallMap, LargeMap;

// Call it with Small or Large only. Any other count shares the large map's slot, and the count
// matters only when the slot is empty: after MapOf(Large), MapOf(100) would still return the
// 2,000-box map.
TMapOf& MapOf(int Boxes) {
    std::unique_ptr<TMapOf>& Map = Boxes == Small ? SmallMap : LargeMap;
    if (!Map)
        Map = std::make_unique<TMapOf>(Boxes);
    return *Map;
}

// Created at the first call and removed with its files when the program exits normally.
QTemporaryDir& Dir() {
    static QTemporaryDir D;
    return D;
}

void Export(benchmark::State& State, TExportFormat Format, int Boxes) {
    // Fetched before the timed loop, so building the map is not measured.
    TMapOf& Map = MapOf(Boxes);
    const QString File = Dir().filePath(QStringLiteral("map.") + InfoOf(Format).Extension);
    for (auto _ : State) {
        // The picture is made again in each iteration, so its cost counts along with the file's.
        // Each iteration writes to the same file name.
        const TMapPicture Picture(Map.Map.Content(true, true), false);
        WritePictureFile(Picture, Format, 1.0, File);
    }
    State.counters["boxes"] = Boxes;
}

const TExportFormat Formats[] = {TExportFormat::Wmf, TExportFormat::Emf, TExportFormat::Bmp,
                                 TExportFormat::Svg, TExportFormat::Png, TExportFormat::Pdf};

std::string Name(TExportFormat Format, int Boxes) {
    return "Export/" + InfoOf(Format).Extension.toStdString() + "/" + std::to_string(Boxes);
}

// The benchmark's run as the reporter names it, with the time measures after its own name.
std::string RunName(TExportFormat Format, int Boxes) {
    // The suffixes come from MeasureProcessCPUTime and UseRealTime, set where the benchmarks are
    // registered. Change those and this together, or the lookup by name finds no run.
    return Name(Format, Boxes) + "/process_time/real_time";
}

} // namespace

int main(int argc, char** argv) {
    // Handled before anything else, so that this process holds just its own map and picture and no
    // benchmark adds to its peak memory.
    if (argc == 3 && std::strcmp(argv[1], PeakChildFlag) == 0) {
        QApplication App(argc, argv);
        TMapOf Map(std::atoi(argv[2]));
        const TMapPicture Picture(Map.Map.Content(true, true), false);
        WritePictureFile(Picture, TExportFormat::Png, 1.0, Dir().filePath("peak.png"));
        return 0;
    }
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const TExportFormat Format : Formats)
        for (const int Boxes : {Small, Large})
            benchmark::RegisterBenchmark(Name(Format, Boxes).c_str(), Export, Format, Boxes)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
    benchratios::TRecordingReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);

    // Made outside the benchmarks, just for the link count and the extent printed below.
    const TMapPicture LargePicture(MapOf(Large).Map.Content(), false);
    const platform::TRect Extent = LargePicture.Extent();
    std::printf("\n2,000-box map: %d links, %d x %d map units\n", LargePicture.LinkCount(),
                Extent.Width(), Extent.Height());
    std::printf("%-5s %14s %14s %10s\n", "", "ms/box (50)", "ms/box (2000)", "ratio");
    for (const TExportFormat Format : Formats) {
        const double S = Reporter.Seconds(RunName(Format, Small));
        const double L = Reporter.Seconds(RunName(Format, Large));
        // Without a positive time for both sizes there is no ratio to print, so the format gets no
        // row.
        if (S <= 0 || L <= 0)
            continue;
        // Times are divided by the box count before they are compared. With 5 ms for 50 boxes and
        // 300 ms for 2,000, that is 0.1 and 0.15 ms a box, a ratio of 1.50x.
        std::printf("%-5s %14.4f %14.4f %9.2fx  (1 = linear)\n",
                    InfoOf(Format).Extension.toStdString().c_str(), 1000 * S / Small,
                    1000 * L / Large, (L / Large) / (S / Small));
    }
    // One process for each size, so that the small map's peak is not hidden under the large one's.
    const long LargeKiB = benchratios::PeakRssOfChild(PeakChildFlag, std::to_string(Large));
    const long SmallKiB = benchratios::PeakRssOfChild(PeakChildFlag, std::to_string(Small));
    if (LargeKiB > 0 && SmallKiB > 0) {
        std::printf("peak memory of a PNG at full size: %.1f MiB (2,000 boxes), %.1f MiB (50 "
                    "boxes)\n",
                    LargeKiB / 1024.0, SmallKiB / 1024.0);
        benchratios::PrintGoal("peak memory of the 2,000-box PNG", LargeKiB / 1024.0,
                               benchratios::TGoal::AtMost, 256, " MiB");
    } else
        std::printf("peak memory: a measuring process failed\n");
    // The maps are globals and would otherwise outlive App, which is destroyed when main returns.
    SmallMap.reset();
    LargeMap.reset();
    benchmark::Shutdown();
    return 0;
}
