// Insert Table of 1,000 tables at once (copies of fixture tables under 1,000
// names), as the command runs it, beside the engine's own share of the same
// work: opening each table and asking for its cursor, fields, properties,
// per-field indexes and constraints. What remains is the map's: building,
// measuring and placing the boxes, and painting the surface. Then the same
// 1,000 tables inserted from a folder of 1,000 files and from one of 5,000:
// what a table costs must not grow with the files beside it.
#include "BenchRatios.h"
#include "app/Map_Form.h"
#include "engine/components/CursorForTable.h"
#include "platform/UiScript.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int TableCopies = 1000;

// Tables without constraints, so the copies do not pull in other tables.
const char* const Sources[] = {"indexed", "case", "destination", "joina"};
// Of those, the ones that are a single file.
const char* const SingleFileSources[] = {"destination", "joina"};

// Each copy takes its table's companion files (indexes, validity) under its own name.
template <std::size_t N>
QStringList MakeCopies(const fs::path& Joins, const fs::path& Into, const char* const (&From)[N]) {
    QStringList Names;
    for (int I = 0; I < TableCopies; ++I) {
        const std::string Source = From[static_cast<std::size_t>(I) % N];
        char Stem[32];
        std::snprintf(Stem, sizeof Stem, "t%04d", I);
        for (const auto& Entry : fs::directory_iterator(Joins))
            if (Entry.path().stem() == Source)
                fs::copy_file(Entry.path(), Into / (Stem + Entry.path().extension().string()));
        Names << QString::fromStdString((Into / (std::string(Stem) + ".db")).string()).toUpper();
    }
    return Names;
}

// Files of no table, so that the folder holds `Total` files in all.
void FillFolder(const fs::path& Folder, int Total) {
    int Have = 0;
    for ([[maybe_unused]] const auto& Entry : fs::directory_iterator(Folder))
        ++Have;
    for (int I = 0; Have < Total; ++I, ++Have) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "other%05d.txt", I);
        std::ofstream(Folder / Name) << "not a table\n";
    }
}

struct TInput {
    QTemporaryDir Dir;
    QStringList Names;
    QTemporaryDir Few, Many; // 1,000 and 5,000 files
    QStringList FewNames, ManyNames;
};

TInput* Input = nullptr;

void OpenEveryTable(const QStringList& Names) {
    engine::TTable Table;
    for (const QString& Name : Names) {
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
            engine::DbiGetIndexForField(Cursor, static_cast<engine::UINT16>(F + 1), false, Index);
        }
        engine::RINTDesc Rint{};
        for (engine::UINT16 Seq = 1; engine::DbiGetRintDesc(Cursor, Seq, Rint) == 0; ++Seq)
            benchmark::DoNotOptimize(Rint);
    }
}

// The Insert Table command on a new map; false when a table did not become a box.
bool InsertAll(TMapForm& Form, platform::TUiScript& Script, const QStringList& Names) {
    // The last map goes without the close question.
    Form.SetMapChanged(false);
    Form.New1Click();
    Script.QueueFiles(Names);
    Form.Table2Click();
    return Form.TableCount() == Names.size() && Script.Messages().empty();
}

void EngineOnly(benchmark::State& State) {
    for (auto _ : State)
        OpenEveryTable(Input->Names);
}

void InsertTable(benchmark::State& State) {
    platform::TUiScript Script;
    TMapForm Form(QString::fromStdString(
        (fs::path(Input->Dir.path().toStdString()) / "Morkaline.INI").string()));
    Form.show();
    bool Ok = true;
    for (auto _ : State) {
        State.PauseTiming();
        Form.SetMapChanged(false);
        Form.New1Click();
        Script.QueueFiles(Input->Names);
        State.ResumeTiming();
        Form.Table2Click();
        Ok = Ok && Form.TableCount() == TableCopies && Script.Messages().empty();
    }
    if (!Ok)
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
    Data.Names = MakeCopies(Joins, Data.Dir.path().toStdString(), Sources);
    Data.FewNames = MakeCopies(Joins, Data.Few.path().toStdString(), SingleFileSources);
    Data.ManyNames = MakeCopies(Joins, Data.Many.path().toStdString(), SingleFileSources);
    FillFolder(Data.Many.path().toStdString(), 5 * TableCopies);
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

    // In turns, so that the parts meet the same load: the engine's share
    // alone and the whole command; then the command from the two folders.
    platform::TUiScript Script;
    TMapForm Form(QString::fromStdString(
        (fs::path(Data.Dir.path().toStdString()) / "Morkaline.INI").string()));
    Form.show();
    constexpr int Rounds = 7;
    bool Ok = true;
    const auto Medians = benchratios::AlternatingMedians(
        {[&] { OpenEveryTable(Data.Names); },
         [&] { Ok = InsertAll(Form, Script, Data.Names) && Ok; },
         [&] { Ok = InsertAll(Form, Script, Data.FewNames) && Ok; },
         [&] { Ok = InsertAll(Form, Script, Data.ManyNames) && Ok; }},
        Rounds);
    if (!Ok) {
        std::printf("not every table became a box\n");
        return 1;
    }
    const double Engine = Medians[0], Total = Medians[1];
    std::printf("\n%d tables in turns, median of %d: %.1f ms in all, engine %.1f ms, map %.1f ms\n",
                TableCopies, Rounds, Total * 1e3, Engine * 1e3, (Total - Engine) * 1e3);
    benchratios::PrintGoal("map share", (Total - Engine) / Total, benchratios::TGoal::AtMost, 0.5,
                           "");
    std::printf("per table from a folder of %d files %.1f us, of %d files %.1f us\n", TableCopies,
                Medians[2] / TableCopies * 1e6, 5 * TableCopies, Medians[3] / TableCopies * 1e6);
    benchratios::PrintGoal("5,000-file folder / 1,000-file folder", Medians[3] / Medians[2],
                           benchratios::TGoal::AtMost, 1.3);
    return 0;
}
