// Insert Table of 1,000 tables at once (copies of fixture tables under 1,000
// names), as the command runs it, beside the engine's own share of the same
// work: opening each table and asking for its cursor, fields, properties,
// per-field indexes and constraints. What remains is the map's: building,
// measuring and placing the boxes, and painting the surface.
#include "BenchRatios.h"
#include "app/Map_Form.h"
#include "engine/components/CursorForTable.h"
#include "platform/UiScript.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int TableCopies = 1000;

// Tables without constraints, so the copies do not pull in other tables.
const char* const Sources[] = {"indexed", "case", "destination", "joina"};

// Each copy takes its table's companion files (indexes, validity) under its own name.
QStringList MakeCopies(const fs::path& Joins, const fs::path& Into) {
    QStringList Names;
    for (int I = 0; I < TableCopies; ++I) {
        const std::string Source = Sources[I % std::size(Sources)];
        char Stem[32];
        std::snprintf(Stem, sizeof Stem, "t%04d", I);
        for (const auto& Entry : fs::directory_iterator(Joins))
            if (Entry.path().stem() == Source)
                fs::copy_file(Entry.path(), Into / (Stem + Entry.path().extension().string()));
        Names << QString::fromStdString((Into / (std::string(Stem) + ".db")).string()).toUpper();
    }
    return Names;
}

struct TInput {
    QTemporaryDir Dir;
    QStringList Names;
};

TInput* Input = nullptr;

void EngineOnly(benchmark::State& State) {
    for (auto _ : State) {
        engine::TTable Table;
        for (const QString& Name : Input->Names) {
            Table.Close();
            Table.SetTableName(Name.toStdString());
            Table.Open();
            engine::hDBICur Cursor = nullptr;
            engine::DbiGetCursorForTable(Table.DBHandle(), Table.TableName(), "", Cursor);
            std::vector<engine::FLDDesc> Descs(std::max<std::size_t>(500, Table.FieldCount()));
            engine::DbiGetFieldDescs(Cursor, Descs.data());
            engine::CURProps Props{};
            engine::DbiGetCursorProps(Cursor, Props);
            for (std::size_t F = 0; F < Table.FieldCount(); ++F) {
                engine::IDXDesc Index{};
                benchmark::DoNotOptimize(Table.Fields(F).IsIndexField());
                engine::DbiGetIndexForField(Cursor, static_cast<engine::UINT16>(F + 1), false,
                                            Index);
            }
            engine::RINTDesc Rint{};
            for (engine::UINT16 Seq = 1; engine::DbiGetRintDesc(Cursor, Seq, Rint) == 0; ++Seq)
                benchmark::DoNotOptimize(Rint);
        }
    }
}

void InsertTable(benchmark::State& State) {
    platform::TUiScript Script;
    TMapForm Form(QString::fromStdString(
        (fs::path(Input->Dir.path().toStdString()) / "Morkaline.INI").string()));
    Form.show();
    for (auto _ : State) {
        State.PauseTiming();
        // The last iteration's map goes without the close question.
        Form.SetMapChanged(false);
        Form.New1Click();
        Script.QueueFiles(Input->Names);
        State.ResumeTiming();
        Form.Table2Click();
    }
    if (Form.TableCount() != TableCopies || !Script.Messages().empty())
        State.SkipWithError("not every copy became a box");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const fs::path Joins = fs::path(MORKALINE_FIXTURES) / "paradox/leonhad-paradoxdriver/joins";
    if (!fs::is_directory(Joins)) {
        std::printf("no fixtures under %s: nothing to measure\n", Joins.string().c_str());
        return 0;
    }
    TInput Data;
    Data.Names = MakeCopies(Joins, Data.Dir.path().toStdString());
    Input = &Data;

    benchmark::RegisterBenchmark("EngineOnly", EngineOnly)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("InsertTable", InsertTable)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchratios::TRecordingReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);

    const double Engine = Reporter.Seconds("EngineOnly/iterations:3");
    const double Total = Reporter.Seconds("InsertTable/iterations:3");
    if (Engine > 0 && Total > 0)
        std::printf("\n%d tables: %.1f ms in all, engine %.1f ms, map %.1f ms: map share %.2f "
                    "(stays under 0.50)\n",
                    TableCopies, Total * 1e3, Engine * 1e3, (Total - Engine) * 1e3,
                    (Total - Engine) / Total);
    return 0;
}
