// A map of 2,000 boxes with about 3,000 links beside one of 50 boxes with theirs, in the main
// window as the program runs it:
// - a full repaint of a 1920 x 1080 view should cost at most 1.3 times as much on the large
//   map, since links outside the painted region are skipped by their bounds;
// - the link hit test at a random point of the map at most 2 times as much.

#include "BenchRatios.h"
#include "LinkedMap.h"
#include "platform/UiScript.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using linkedmap::BuildMap;
using linkedmap::ViewHeight;
using linkedmap::ViewWidth;

void Repaint(benchmark::State& State) {
    const auto Map = BuildMap(static_cast<int>(State.range(0)));
    platform::TScrollBox& View = *Map->Form->PaintScrollBox;
    if (View.ClientWidth() != ViewWidth || View.ClientHeight() != ViewHeight)
        State.SkipWithError("the view is not 1920 x 1080");
    for (auto _ : State)
        View.Repaint();
    State.counters["links"] = Map->Links;
}

void FindLinkAt(benchmark::State& State) {
    const auto Map = BuildMap(static_cast<int>(State.range(0)));
    TMapLinks& Links = Map->Form->Links();
    std::size_t I = 0;
    std::int64_t Hits = 0;
    // The first call files the links; a map is hit-tested many times between changes.
    benchmark::DoNotOptimize(Links.FindLinkAt(Map->Points.front()));
    for (auto _ : State) {
        TLinkPaint* Link = Links.FindLinkAt(Map->Points[I++ % Map->Points.size()]);
        benchmark::DoNotOptimize(Link);
        Hits += Link != nullptr;
    }
    State.counters["links"] = Map->Links;
    State.counters["hit share"] =
        static_cast<double>(Hits) /
        static_cast<double>(std::max<std::int64_t>(1, State.iterations()));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    platform::TUiScript Script;
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("links/repaint", Repaint)
        ->Arg(50)
        ->Arg(2000)
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("links/FindLinkAt", FindLinkAt)
        ->Arg(50)
        ->Arg(2000)
        ->Repetitions(5)
        ->Unit(benchmark::kNanosecond);
    benchratios::TRecordingReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    auto Ratio = [&](const char* Name, double Target) {
        const double Small = Reporter.Seconds(std::string(Name) + "/50/repeats:5");
        const double Large = Reporter.Seconds(std::string(Name) + "/2000/repeats:5");
        if (Small > 0 && Large > 0)
            benchratios::PrintGoal(
                (std::string(Name) + ": 2000 boxes / 50 boxes, fastest of 5 each").c_str(),
                Large / Small, benchratios::TGoal::AtMost, Target);
    };
    std::printf("\n");
    Ratio("links/repaint", 1.3);
    Ratio("links/FindLinkAt", 2);
    return 0;
}
