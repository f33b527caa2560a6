// The records report over tables of 10,000 and 100,000 records written by pxlib: the time
// from the query to the first page in the preview (the preview window itself, on Qt's
// offscreen platform), against reading the whole result into a buffered query, which is what
// a report that held its records would start with; and the peak memory of printing every
// page to a PDF file at both sizes, against that of the buffered result, each measured in a
// process of its own.

#include "BenchPeakRss.h"
#include "BenchRatios.h"
#include "PxlibTables.h"
#include "engine/components/Query.h"
#include "platform/PreviewPages.h"
#include "platform/Printer.h"
#include "printing/PageSheets.h"
#include "printing/PrintJob.h"
#include "printing/Qreptab.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr const char* PrintChildFlag = "--peak-print";
constexpr const char* LoadChildFlag = "--peak-load";
constexpr std::uint32_t Small = 10'000;
constexpr std::uint32_t Large = 100'000;

std::string Sql(std::uint32_t Records) {
    return "SELECT * FROM " +
           std::filesystem::path(benchtables::ScanTable(Records)).filename().string();
}

std::string Folder() {
    return benchtables::CacheFolder().string();
}

// From opening the report's query to its first page shown in the preview.
void FirstPage(benchmark::State& State, std::uint32_t Records) {
    const std::string Text = Sql(Records);
    const platform::TPrinter& Printer = platform::Printer();
    for (auto _ : State) {
        TQRepTabForm Report;
        Report.Prepare(QStringLiteral("bench"), {Text}, Folder());
        Report.TabelaQuickReport.Start(Printer.PageRect().size(), Printer.Resolution());
        const TPageSheets Sheets(Report.TabelaQuickReport, TPrintZoom::ActualSize);
        platform::TPreviewPages Pages(
            Sheets.PageCount(),
            [&Sheets](QPainter& Painter, const QSize& Size, int Index) {
                Sheets.PaintPage(Painter, Size, Index);
            },
            Printer.PaperRect(), Printer.PageRect(), Printer.Resolution());
        Pages.resize(720, 760);
        (void)Pages.viewport()->grab();
        if (Pages.PaintedPages() != 1)
            State.SkipWithError("the preview did not paint its first page alone");
        State.counters["pages"] = Sheets.PageCount();
    }
}

// Every record read into a buffered query, as a report holding its records would begin.
void LoadAll(benchmark::State& State, std::uint32_t Records) {
    const std::string Text = Sql(Records);
    for (auto _ : State) {
        engine::TQuery Query;
        Query.SetDatabaseName(Folder());
        Query.SetSQL({Text});
        Query.Open();
        benchmark::DoNotOptimize(Query.RecordCount());
    }
}

// The children: print every page of the report to a PDF file, or load the whole result.
int PrintAll(std::uint32_t Records) {
    QTemporaryDir Dir;
    QWidget Main;
    TPrintJob Job(&Main);
    TQRepTabForm Report;
    Report.Prepare(QStringLiteral("bench"), {Sql(Records)}, Folder());
    const platform::TPrinter& Printer = platform::Printer();
    Report.TabelaQuickReport.Start(Printer.PageRect().size(), Printer.Resolution());
    const TPageSheets Sheets(Report.TabelaQuickReport, TPrintZoom::ActualSize);
    return Job.Print(Sheets, Dir.filePath(QStringLiteral("report.pdf"))) ? 0 : 1;
}

int LoadInChild(std::uint32_t Records) {
    engine::TQuery Query;
    Query.SetDatabaseName(Folder());
    Query.SetSQL({Sql(Records)});
    Query.Open();
    return Query.RecordCount() == Records ? 0 : 1;
}

std::string Name(const char* What, std::uint32_t Records) {
    return std::string(What) + "/" + std::to_string(Records);
}

std::string RunName(const char* What, std::uint32_t Records) {
    return Name(What, Records) + "/real_time";
}

} // namespace

int main(int argc, char** argv) {
    // The PDF printer, as on a machine without printers; windows drawn off screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 &&
        (std::strcmp(argv[1], PrintChildFlag) == 0 || std::strcmp(argv[1], LoadChildFlag) == 0)) {
        QApplication App(argc, argv);
        platform::Printer().UsePrinterNames({});
        const auto Records = static_cast<std::uint32_t>(std::stoul(argv[2]));
        return std::strcmp(argv[1], PrintChildFlag) == 0 ? PrintAll(Records) : LoadInChild(Records);
    }
    QApplication App(argc, argv);
    platform::Printer().UsePrinterNames({});
    benchmark::Initialize(&argc, argv);
    for (const std::uint32_t Records : {Small, Large}) {
        benchmark::RegisterBenchmark(Name("FirstPage", Records).c_str(), FirstPage, Records)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(Name("LoadAll", Records).c_str(), LoadAll, Records)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchratios::TRecordingReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);

    std::printf("\n%-10s %16s %16s %10s\n", "records", "first page ms", "load all ms", "ratio");
    for (const std::uint32_t Records : {Small, Large}) {
        const double First = Reporter.Seconds(RunName("FirstPage", Records));
        const double Load = Reporter.Seconds(RunName("LoadAll", Records));
        if (First > 0 && Load > 0)
            std::printf("%-10u %16.1f %16.1f %9.2fx  (first page / whole result loaded)\n", Records,
                        1000 * First, 1000 * Load, First / Load);
    }
    std::printf("\npeak memory (MiB), each in a process of its own, and the time to print:\n");
    std::printf("%-10s %16s %16s %16s\n", "records", "print to PDF", "load all", "print s");
    long Printed[2] = {}, Loaded[2] = {};
    int I = 0;
    for (const std::uint32_t Records : {Small, Large}) {
        const auto Begin = std::chrono::steady_clock::now();
        Printed[I] = benchratios::PeakRssOfChild(PrintChildFlag, std::to_string(Records));
        const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Begin;
        Loaded[I] = benchratios::PeakRssOfChild(LoadChildFlag, std::to_string(Records));
        std::printf("%-10u %16.1f %16.1f %16.1f\n", Records, Printed[I] / 1024.0,
                    Loaded[I] / 1024.0, Took.count());
        ++I;
    }
    if (Printed[0] > 0 && Printed[1] > 0)
        std::printf("printing 10x the records takes %.2fx the memory  (1 = flat)\n",
                    static_cast<double>(Printed[1]) / Printed[0]);
    else
        std::printf("peak memory: a measuring process failed\n");
    benchmark::Shutdown();
    return 0;
}
