// A map of 2,000 boxes with about 3,000 links beside one of 50 boxes with theirs, in the main
// window as the program runs it:
// - a full repaint of a 1920 x 1080 view should cost at most 1.3 times as much on the large
//   map, since links outside the painted region are skipped by their bounds;
// - the link hit test at a random point of the map at most 2 times as much.

#include "BenchRatios.h"
#include "app/Map_Form.h"
#include "diagram/LinkPaint.h"
#include "diagram/TablePaint.h"
#include "documents/MapLinks.h"
#include "mapwindow/MapState.h"
#include "platform/ScrollBox.h"
#include "platform/UiScript.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int ViewWidth = 1920;
constexpr int ViewHeight = 1080;
// Boxes sit on a grid of cells, rows first, so that the view holds the same first ones
// whatever the size of the map: 10 across, rows downwards as the map grows.
constexpr int CellWidth = 200;
constexpr int CellHeight = 220;
constexpr int Across = 10;
// Each box depends on its right neighbour, and the first six of a row on the box below:
// about 1.5 links a box.
constexpr int LinkedDown = 6;

std::string Key(int I) {
    return "T" + std::to_string(I) + ".DB";
}

engine::RINTDesc Constraint(engine::RINTType Type, int Dependent, int Master, int Field) {
    engine::RINTDesc D{};
    engine::CopyName(D.szRintName, "R" + std::to_string(Dependent) + "_" + std::to_string(Master));
    D.eType = Type;
    engine::CopyName(D.szTblName, Key(Type == engine::rintDEPENDENT ? Master : Dependent));
    D.iFldCount = 1;
    D.aiThisTabFld[0] = static_cast<engine::UINT16>(Field);
    return D;
}

struct TMap {
    QTemporaryDir Dir;
    std::unique_ptr<TMapForm> Form;
    std::vector<platform::TPoint> Points;
    int Links = 0;
};

void AddBox(TMapForm& Form, int I, int Count) {
    engine::CURProps Props{};
    engine::CopyName(Props.szName, "TABLE_" + std::to_string(I));
    auto* Box = new TTablePaint(Form, Props, Form.PaintScrollBox);
    Box->SetPaintEnabled(false);
    Box->Identify(QString::fromStdString(Key(I)), QString::fromStdString(Key(I)));
    for (int F = 1; F <= 6; ++F) {
        engine::FLDDesc Desc{};
        Desc.iFldNum = static_cast<engine::UINT16>(F);
        engine::CopyName(Desc.szName, "FIELD_" + std::to_string(F));
        Desc.iFldType = F % 2 ? engine::fldZSTRING : engine::fldINT32;
        Desc.iUnits1 = static_cast<engine::INT16>(F % 2 ? 20 : 0);
        Desc.iUnUsed[0] = F == 1 ? ffKey | ffUnique | ffAscending : 0;
        Box->AddField(Desc);
    }
    const int Column = I % Across;
    if (Column + 1 < Across && I + 1 < Count)
        Box->AddRefIntegrity(Constraint(engine::rintDEPENDENT, I, I + 1, 2));
    if (Column < LinkedDown && I + Across < Count)
        Box->AddRefIntegrity(Constraint(engine::rintDEPENDENT, I, I + Across, 3));
    if (Column > 0)
        Box->AddRefIntegrity(Constraint(engine::rintMASTER, I - 1, I, 1));
    if (I >= Across && Column < LinkedDown)
        Box->AddRefIntegrity(Constraint(engine::rintMASTER, I - Across, I, 1));
    Box->SetLeft(16 + CellWidth * Column);
    Box->SetTop(16 + CellHeight * (I / Across));
    Box->SetPaintEnabled(true);
}

std::unique_ptr<TMap> BuildMap(int Boxes) {
    auto Map = std::make_unique<TMap>();
    Map->Form = std::make_unique<TMapForm>(Map->Dir.filePath(QStringLiteral("Morkaline.INI")));
    TMapForm& Form = *Map->Form;
    Form.show();
    Form.New1Click();
    // The view is the scroll box's client area.
    Form.resize(ViewWidth + 100, ViewHeight + 200);
    QApplication::processEvents();
    Form.resize(Form.width() + ViewWidth - Form.PaintScrollBox->ClientWidth(),
                Form.height() + ViewHeight - Form.PaintScrollBox->ClientHeight());
    QApplication::processEvents();
    for (int I = 0; I < Boxes; ++I)
        AddBox(Form, I, Boxes);
    Form.Links().CreateAllLinks();
    Form.MapState().ClearSelection();
    Form.SetMapChanged(false);
    Map->Links = static_cast<int>(Form.Links().Links().size());

    std::mt19937 Random(11);
    std::uniform_int_distribution<int> X(0, CellWidth * Across);
    std::uniform_int_distribution<int> Y(0, CellHeight * ((Boxes + Across - 1) / Across));
    for (int I = 0; I < 4096; ++I)
        Map->Points.push_back({X(Random), Y(Random)});
    QApplication::processEvents();
    Form.PaintScrollBox->Repaint();
    return Map;
}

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
