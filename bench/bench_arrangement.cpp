// Select All, then Delete, on maps of 500, 1,000 and 2,000 boxes with their links (about 1.5
// a box), in the main window as the program runs it. The work should grow at most linearly
// with the boxes: a walk over every link for each box, or over every element for each one
// freed, shows here as a time that more than doubles with each doubling of the map. The
// times (fastest of 3 each) and their ratios are printed; the counters split a run into its
// Select All and its Delete.
//
// Find's search, per keystroke, on a list of 5,000 names: the edit box's change handler as
// typing runs it, for a text found early, one found only inside a name near the end, and one
// found nowhere (all four passes over every name). Printed against a 60 Hz frame (16.7 ms).

#include "BenchRatios.h"
#include "LinkedMap.h"
#include "mapwindow/Find.h"
#include "platform/UiScript.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

const int Sizes[] = {500, 1000, 2000};
constexpr int FindNames = 5000;

platform::TUiScript* Script = nullptr;

void SelectAllThenDelete(benchmark::State& State) {
    using TClock = std::chrono::steady_clock;
    const int Boxes = static_cast<int>(State.range(0));
    int Links = 0;
    double SelectSeconds = 0;
    double DeleteSeconds = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto Map = linkedmap::BuildMap(Boxes);
        Links = Map->Links;
        TMapForm& Form = *Map->Form;
        Script->QueueMessageAnswer(platform::mrYes);
        State.ResumeTiming();
        const TClock::time_point Start = TClock::now();
        Form.Selectall1Click();
        const TClock::time_point Selected = TClock::now();
        Form.Delete1Click();
        const TClock::time_point Deleted = TClock::now();
        State.PauseTiming();
        SelectSeconds += std::chrono::duration<double>(Selected - Start).count();
        DeleteSeconds += std::chrono::duration<double>(Deleted - Selected).count();
        if (Form.TableCount() != 0)
            State.SkipWithError("the boxes were not deleted");
        Map.reset();
        State.ResumeTiming();
    }
    State.counters["links"] = Links;
    const double Runs =
        static_cast<double>(std::max<benchmark::IterationCount>(1, State.iterations()));
    State.counters["select ms"] = SelectSeconds / Runs * 1e3;
    State.counters["delete ms"] = DeleteSeconds / Runs * 1e3;
}

void FindKeystroke(benchmark::State& State, const QString& Typed) {
    QStringList Names;
    for (int I = 0; I < FindNames; ++I)
        Names << QStringLiteral("TABLE_%1_ORDERS").arg(I, 4, 10, QLatin1Char('0'));
    Names[FindNames - 10] = QStringLiteral("CUSTOMER_HISTORY");
    TFindForm Dialog(Names);
    for (auto _ : State) {
        // The selection goes back to the first item, where typing starts.
        State.PauseTiming();
        Dialog.FindEdit->setText(QStringLiteral("TABLE_0000_ORDERS"));
        State.ResumeTiming();
        Dialog.FindEdit->setText(Typed);
        benchmark::DoNotOptimize(Dialog.ItemIndex());
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    platform::TUiScript UiScript;
    Script = &UiScript;
    benchmark::Initialize(&argc, argv);
    for (const int Boxes : Sizes)
        benchmark::RegisterBenchmark("arrangement/SelectAllThenDelete", SelectAllThenDelete)
            ->Arg(Boxes)
            ->Iterations(3)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    const std::pair<const char*, const char*> Keystrokes[] = {
        {"find/keystroke/prefix_early", "table_00"},
        {"find/keystroke/inside_late", "history"},
        {"find/keystroke/nowhere", "zzz"},
    };
    for (const auto& [Name, Typed] : Keystrokes)
        benchmark::RegisterBenchmark(Name, FindKeystroke, QString::fromLatin1(Typed))
            ->Repetitions(3)
            ->Unit(benchmark::kMicrosecond);
    benchratios::TRecordingReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    std::printf("\n");
    const auto Total = [&](int Boxes) {
        return Reporter.Seconds("arrangement/SelectAllThenDelete/" + std::to_string(Boxes) +
                                "/iterations:3/repeats:3");
    };
    for (std::size_t I = 0; I < std::size(Sizes); ++I) {
        const int Boxes = Sizes[I];
        std::printf("Select All then Delete, %d boxes: %.1f ms, %.2f us a box", Boxes,
                    Total(Boxes) * 1e3, Total(Boxes) / Boxes * 1e6);
        if (I > 0 && Total(Sizes[I - 1]) > 0)
            std::printf(", %.2fx the time of %d boxes (linear: at most 2x)",
                        Total(Boxes) / Total(Sizes[I - 1]), Sizes[I - 1]);
        std::printf("\n");
    }
    for (const auto& [Name, Typed] : Keystrokes) {
        const double Seconds = Reporter.Seconds(std::string(Name) + "/repeats:3");
        if (Seconds > 0)
            std::printf("%s (\"%s\" on %d names): %.1f us a keystroke, %.4f of a 60 Hz frame\n",
                        Name, Typed, FindNames, Seconds * 1e6, Seconds / (1.0 / 60));
    }
    return 0;
}
