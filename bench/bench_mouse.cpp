// One mouse move of a drag, on a map of 2,000 boxes with about 3,000 links beside one of 50
// boxes with theirs, in the main window as the program runs it, each move delivered through
// the scroll box and shown by the event loop:
// - a box dragged alone: its outline and its links follow, inverted;
// - a group of 20 boxes dragged by one of them: their outlines follow.
// A move touches only what the drag shows, so it should cost at most 1.3 times as much on the
// large map.

#include "BenchRatios.h"
#include "LinkedMap.h"
#include "platform/UiScript.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using linkedmap::BuildMap;
using platform::TPoint;

// Presses Boxes boxes of the first rows (the first of them leads), then moves the mouse to
// and fro by a grid step at every iteration.
void DragMove(benchmark::State& State, int Boxes) {
    const auto Map = BuildMap(static_cast<int>(State.range(0)));
    TMapForm& Form = *Map->Form;
    platform::TScrollBox& View = *Form.PaintScrollBox;
    const QList<TTablePaint*> All = Form.MapState().Boxes();
    TTablePaint* Leader = All[11];
    for (int I = 1; I < Boxes; ++I)
        Form.MapState().Select(All[11 + I]);
    // Not selected yet, the leader is selected by its own press: alone, or added with Ctrl.
    const TPoint At{Leader->Left() + 30, Leader->Top() + 10};
    const platform::TShiftState Keys = Boxes > 1 ? platform::TShiftState{platform::ssCtrl} : 0;
    if (Boxes > 1) {
        View.SimulateMouse(platform::TScrollBox::maDown, platform::mbLeft, Keys | platform::ssLeft,
                           At);
        View.SimulateMouse(platform::TScrollBox::maUp, platform::mbLeft, Keys, At);
    }
    View.SimulateMouse(platform::TScrollBox::maDown, platform::mbLeft, platform::ssLeft, At);
    QApplication::processEvents();
    if (Form.MapState().SelectionCount() != Boxes || Form.MapState().DragLeader() != Leader)
        State.SkipWithError("the drag did not start as planned");
    int Step = 0;
    for (auto _ : State) {
        const TPoint To = At + TPoint{(Step++ % 2) * 8 + 8, 8};
        View.SimulateMouse(platform::TScrollBox::maMove, platform::mbLeft, platform::ssLeft, To);
        QApplication::processEvents();
    }
    View.SimulateMouse(platform::TScrollBox::maUp, platform::mbLeft, 0, At);
    State.counters["links"] = Map->Links;
}

void SingleBox(benchmark::State& State) {
    DragMove(State, 1);
}

void GroupOf20(benchmark::State& State) {
    DragMove(State, 20);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    platform::TUiScript Script;
    benchmark::Initialize(&argc, argv);
    for (auto [Name, Run] : {std::pair{"mouse/single-box move", &SingleBox},
                             std::pair{"mouse/20-box group move", &GroupOf20}})
        benchmark::RegisterBenchmark(Name, Run)->Arg(50)->Arg(2000)->Repetitions(5)->Unit(
            benchmark::kMicrosecond);
    benchratios::TRecordingReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    std::printf("\n");
    for (const char* Name : {"mouse/single-box move", "mouse/20-box group move"}) {
        const double Small = Reporter.Seconds(std::string(Name) + "/50/repeats:5");
        const double Large = Reporter.Seconds(std::string(Name) + "/2000/repeats:5");
        if (Small > 0 && Large > 0)
            std::printf("%s: 2000 boxes / 50 boxes = %.2fx, fastest of 5 each (target: at most "
                        "1.3x)\n",
                        Name, Large / Small);
    }
    return 0;
}
