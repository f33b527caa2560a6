// Two processes writing one Paradox table through TTable for as long as asked,
// in rounds; after every round the table is checked with Debian's pxlib
// reading its records and its NAME index (.X02), its trees (.PX, .Y02)
// against them, and against the logs of the changes each process was told
// were committed.
// Not a timed benchmark: run by hand, e.g.
//
//   build/ci/bench/stress_two_writers insert-delete 600 30
//
// for ten minutes of thirty-second rounds. Pairings: insert-delete,
// insert-insert, update-delete. Exit code 0 when every round checked out.
#include "PxlibTableCheck.h"
#include "engine/components/DatabaseError.h"
#include "engine/components/Table.h"
#include "engine/io/Journal.h"
#include "engine/io/PathResolve.h"
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxSecondaryWriter.h"
#include "engine/paradox/PxWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace engine;
using namespace engine::paradox;
namespace fs = std::filesystem;

enum class TKind { Insert, Delete, Update };

struct TRecord {
    std::string Name;
    std::int64_t Qty = 0;
    std::string Note;
    bool operator==(const TRecord&) const = default;
};
using TModel = std::map<std::int64_t, TRecord>;

// One line of a process's log: what it asked for, between which moments, and
// how it ended ("ok", or the error it was given).
struct TEntry {
    TKind Kind;
    std::int64_t Id;
    TRecord Values; // inserts and updates: what was written
    double Start, End;
    std::string Outcome;
};

double Now() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

const char* KindName(TKind k) {
    return k == TKind::Insert ? "insert" : k == TKind::Delete ? "delete" : "update";
}

TRecord Inserted(std::int64_t id) {
    TRecord r;
    r.Name = "n" + std::to_string(id % 9973);
    r.Qty = id % 97;
    r.Note = id % 3 == 0
                 ? std::string(static_cast<std::size_t>(id % 400), 'm') + "#" + std::to_string(id)
                 : "";
    return r;
}

// PEOPLE(ID I key, NAME A20, QTY I, NOTE M) with a maintained index on NAME;
// `records` initial records at the keys that are multiples of 4.
std::string FreshTable(const fs::path& dir, int records, TModel& model) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    TPxTableShape shape;
    shape.Level = 70;
    shape.KeyFields = 1;
    shape.Fields = {{"ID", 'I', 0}, {"NAME", 'A', 20}, {"QTY", 'I', 0}, {"NOTE", 'M', 20}};
    const std::string path = (dir / "PEOPLE.DB").string();
    CreatePxTable(path, shape);
    TPxIndexInfo byName;
    byName.Kind = TPxIndexKind::Single;
    byName.Fields = {2};
    byName.Maintained = true;
    CreateSecondaryIndex(path, byName);
    model.clear();
    auto writer = TPxWriter::Open(path);
    writer->BeginBatch();
    for (std::int64_t id = 4; id <= 4 * records; id += 4) {
        const TRecord r = Inserted(id);
        writer->Insert({TValue::Int(id), TValue::Text(r.Name), TValue::Int(r.Qty),
                        r.Note.empty() ? TValue() : TValue::Text(r.Note)});
        model[id] = r;
    }
    writer->CommitBatch();
    return path;
}

void Fill(TTable& t, const TRecord& r) {
    t.FieldByName("NAME").SetValue(TValue::Text(r.Name));
    t.FieldByName("QTY").SetValue(TValue::Int(r.Qty));
    t.FieldByName("NOTE").SetValue(r.Note.empty() ? TValue() : TValue::Text(r.Note));
}

// One process of a round: `kinds` are the changes it makes, chosen at random;
// its inserts take keys k with k % 4 == `keyClass`, never the same twice.
void Work(const std::string& path, const std::vector<TKind>& kinds, int keyClass, double until,
          unsigned seed, const std::string& logPath) {
    std::mt19937 random(seed);
    std::ofstream log(logPath);
    std::set<std::int64_t> used;
    TTable t;
    t.SetTableName(path);
    t.Open();
    for (int n = 0; Now() < until; ++n) {
        TEntry e{kinds[random() % kinds.size()], 0, {}, Now(), 0, "ok"};
        try {
            if (e.Kind == TKind::Insert) {
                do
                    e.Id = static_cast<std::int64_t>(random() % 50000) * 4 + keyClass;
                while (!used.insert(e.Id).second);
                e.Values = Inserted(e.Id);
                t.Append();
                t.FieldByName("ID").SetValue(TValue::Int(e.Id));
                Fill(t, e.Values);
                t.Post();
            } else {
                const auto count = t.RecordCount();
                if (count == 0)
                    continue;
                t.First();
                t.MoveBy(static_cast<int>(random() % count));
                e.Id = t.FieldByName("ID").Value().AsInt();
                // A pause between reading the record and changing it lets the
                // other process's commits land in between.
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
                if (e.Kind == TKind::Delete) {
                    t.Delete();
                } else {
                    e.Values.Name = "u" + std::to_string(e.Id % 1000) + "-" + std::to_string(n);
                    e.Values.Qty = 100000 + n;
                    e.Values.Note = std::string(static_cast<std::size_t>(random() % 300), 'u') +
                                    "#" + std::to_string(e.Id);
                    t.Edit();
                    Fill(t, e.Values);
                    t.Post();
                }
            }
        } catch (const std::exception& ex) {
            e.Outcome = ex.what();
            if (t.State() != TDataSetState::dsBrowse)
                t.Cancel();
        }
        e.End = Now();
        log << KindName(e.Kind) << '\t' << e.Id << '\t' << e.Values.Name << '\t' << e.Values.Qty
            << '\t' << e.Values.Note << '\t' << std::fixed << e.Start << '\t' << e.End << '\t'
            << e.Outcome << '\n';
        log.flush();
    }
}

std::vector<TEntry> ReadLog(const std::string& logPath) {
    std::vector<TEntry> entries;
    std::ifstream in(logPath);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string part;
        while (std::getline(s, part, '\t'))
            f.push_back(part);
        if (f.size() < 8)
            continue;
        TEntry e;
        e.Kind = f[0] == "insert"   ? TKind::Insert
                 : f[0] == "delete" ? TKind::Delete
                                    : TKind::Update;
        e.Id = std::stoll(f[1]);
        e.Values = {f[2], std::stoll(f[3]), f[4]};
        e.Start = std::stod(f[5]);
        e.End = std::stod(f[6]);
        e.Outcome = f[7];
        entries.push_back(e);
    }
    return entries;
}

// What the table must hold after both processes' committed changes. A key
// belongs to one inserter, so inserts and deletes of different keys commute;
// the updates of a key come from one process, in its order. A change that
// could only have been made to a record already gone is a fault.
TModel Expected(TModel model, const std::vector<TEntry>& a, const std::vector<TEntry>& b,
                std::vector<std::string>& faults) {
    // The one refusal a change may meet here: its record was changed or
    // deleted by the other process. Keys are never shared, so a key
    // violation, say, is a fault.
    const std::string changed =
        "Couldn't perform the edit because another user changed the record.";
    for (const auto* log : {&a, &b})
        for (const TEntry& e : *log)
            if (e.Outcome != "ok" && e.Outcome != changed)
                faults.push_back(std::string(KindName(e.Kind)) + " of key " + std::to_string(e.Id) +
                                 ": " + e.Outcome);
    std::map<std::int64_t, double> deletedAt;
    for (const auto* log : {&a, &b})
        for (const TEntry& e : *log)
            if (e.Outcome == "ok" && e.Kind == TKind::Insert) {
                if (!model.emplace(e.Id, e.Values).second)
                    faults.push_back("key " + std::to_string(e.Id) + " inserted twice");
            }
    for (const auto* log : {&a, &b})
        for (const TEntry& e : *log)
            if (e.Outcome == "ok" && e.Kind == TKind::Delete) {
                if (model.erase(e.Id) == 0)
                    faults.push_back("key " + std::to_string(e.Id) + " deleted but not there");
                deletedAt[e.Id] = e.End;
            }
    for (const auto* log : {&a, &b})
        for (const TEntry& e : *log) {
            if (e.Outcome != "ok" || e.Kind != TKind::Update)
                continue;
            if (auto gone = deletedAt.find(e.Id); gone != deletedAt.end()) {
                if (e.Start > gone->second)
                    faults.push_back("key " + std::to_string(e.Id) +
                                     " updated after it was deleted");
                continue;
            }
            model[e.Id] = e.Values;
        }
    return model;
}

std::int64_t LongOf(const std::string& raw, std::size_t at) {
    // A long is big-endian with its sign bit flipped.
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v = v << 8 | static_cast<std::uint8_t>(raw.at(at + k));
    return static_cast<std::int32_t>(v ^ 0x80000000u);
}

std::string AlphaOf(const std::string& raw, std::size_t at, std::size_t size) {
    const std::string field = raw.substr(at, size);
    return field.substr(0, field.find('\0'));
}

// Every check of one round; the faults found, none when the table is sound.
std::vector<std::string> Check(const std::string& path, const TModel& expected,
                               std::vector<std::string> faults) {
    if (JournalLeft(path))
        faults.push_back("a journal is left behind");
    // The records as pxlib reads them: ID, NAME, QTY, NOTE's leader.
    const pxlibcheck::TFileRead data = pxlibcheck::ReadFile(path);
    for (const std::string& e : data.Errors)
        faults.push_back("pxlib: " + e);
    std::map<std::int64_t, TRecord> read;
    std::multiset<std::string> keys; // NAME then ID, as the NAME index sorts them
    for (const std::string& r : data.Records) {
        const std::int64_t id = LongOf(r, 0);
        TRecord rec{AlphaOf(r, 4, 20), LongOf(r, 24), ""};
        if (!read.emplace(id, rec).second)
            faults.push_back("pxlib reads key " + std::to_string(id) + " twice");
        keys.insert(r.substr(4, 20) + r.substr(0, 4));
    }
    if (read.size() != expected.size())
        faults.push_back("pxlib reads " + std::to_string(read.size()) + " records, " +
                         std::to_string(expected.size()) + " were committed");
    for (const auto& [id, r] : expected) {
        auto it = read.find(id);
        if (it == read.end())
            faults.push_back("key " + std::to_string(id) + " is missing");
        else if (it->second.Name != r.Name || it->second.Qty != r.Qty)
            faults.push_back("key " + std::to_string(id) + " holds " + it->second.Name + "/" +
                             std::to_string(it->second.Qty) + ", not " + r.Name + "/" +
                             std::to_string(r.Qty));
    }
    for (const auto& [id, r] : read)
        if (!expected.count(id))
            faults.push_back("key " + std::to_string(id) + " was never committed");
    // The primary index, and the NAME index (.X02 and its tree .Y02) against the data.
    if (const auto px = FindCompanion(path, ".PX"))
        pxlibcheck::CheckTree(*px, data, faults);
    else
        faults.push_back("no .PX");
    const auto x = FindCompanion(path, ".X02"), y = FindCompanion(path, ".Y02");
    if (x && y) {
        const pxlibcheck::TFileRead index = pxlibcheck::ReadFile(*x);
        for (const std::string& e : index.Errors)
            faults.push_back("pxlib: " + e);
        std::multiset<std::string> indexed;
        std::string previous;
        for (const std::string& r : index.Records) {
            const std::string key = r.substr(0, 24);
            if (key < previous)
                faults.push_back("the .X02 is out of order at " + AlphaOf(r, 0, 20));
            previous = key;
            indexed.insert(key);
        }
        if (indexed != keys)
            faults.push_back("the .X02 holds " + std::to_string(indexed.size()) +
                             " entries that differ from the " + std::to_string(keys.size()) +
                             " records");
        pxlibcheck::CheckTree(*y, index, faults);
    } else {
        faults.push_back("no .X02 or .Y02");
    }
    try {
        // The memos, which pxlib does not read well, through the engine.
        TTable t;
        t.SetTableName(path);
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            const std::int64_t id = t.FieldByName("ID").Value().AsInt();
            const TValue note = t.FieldByName("NOTE").Value();
            const std::string text = note.IsNull() ? "" : note.AsText();
            if (auto it = expected.find(id); it != expected.end() && it->second.Note != text)
                faults.push_back("the memo of key " + std::to_string(id) + " is wrong");
        }
        for (const IDXDesc& d : t.Handle()->IndexDescs())
            if (d.bOutofDate)
                faults.push_back(std::string("the index ") + d.szName + " is out of date");
    } catch (const std::exception& e) {
        faults.push_back(std::string("the engine cannot read the table: ") + e.what());
    }
    return faults;
}

struct TTally {
    std::map<std::string, int> Outcomes; // "insert ok", "delete <error>", ...
    void Add(const std::vector<TEntry>& log) {
        for (const TEntry& e : log)
            ++Outcomes[std::string(KindName(e.Kind)) + " " + e.Outcome];
    }
};

pid_t Spawn(const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "writer: %s\n", e.what());
            code = 3;
        }
        ::_exit(code);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s insert-delete|insert-insert|update-delete SECONDS "
                     "[ROUND-SECONDS [FOLDER]]\n",
                     argv[0]);
        return 2;
    }
    const std::string pairing = argv[1];
    std::vector<TKind> first, second;
    int records = 200; // enough for the deletes of a round where nobody inserts
    if (pairing == "insert-delete") {
        first = {TKind::Insert};
        second = {TKind::Delete};
    } else if (pairing == "insert-insert") {
        first = second = {TKind::Insert};
    } else if (pairing == "update-delete") {
        first = {TKind::Update};
        second = {TKind::Delete};
        records = 4000;
    } else {
        std::fprintf(stderr, "unknown pairing %s\n", pairing.c_str());
        return 2;
    }
    const double total = std::atof(argv[2]);
    const double round = argc > 3 ? std::atof(argv[3]) : 30.0;
    const fs::path folder =
        argc > 4 ? fs::path(argv[4])
                 : fs::temp_directory_path() /
                       ("morkaline-two-writers-" + pairing + "-" + std::to_string(::getpid()));
    const unsigned seed = static_cast<unsigned>(std::time(nullptr));
    std::printf("%s: %.0f s in rounds of %.0f s, seed %u, in %s\n", pairing.c_str(), total, round,
                seed, folder.string().c_str());
    const double end = Now() + total;
    int rounds = 0, failed = 0;
    TTally tally;
    while (Now() < end) {
        ++rounds;
        TModel initial;
        const fs::path dir = folder / ("round" + std::to_string(rounds));
        const std::string path = FreshTable(dir, records, initial);
        const double until = std::min(end, Now() + round);
        const std::string logA = (dir / "a.log").string(), logB = (dir / "b.log").string();
        const unsigned s = seed + static_cast<unsigned>(rounds) * 7919u;
        const pid_t a = Spawn([&] { Work(path, first, 1, until, s, logA); });
        const pid_t b = Spawn([&] { Work(path, second, 3, until, s + 1, logB); });
        std::vector<std::string> faults;
        if (int code = Wait(a))
            faults.push_back("the first writer ended with " + std::to_string(code));
        if (int code = Wait(b))
            faults.push_back("the second writer ended with " + std::to_string(code));
        const auto entriesA = ReadLog(logA), entriesB = ReadLog(logB);
        tally.Add(entriesA);
        tally.Add(entriesB);
        const TModel expected = Expected(initial, entriesA, entriesB, faults);
        faults = Check(path, expected, faults);
        std::printf("round %d: %zu + %zu changes asked, %zu records at the end: %s\n", rounds,
                    entriesA.size(), entriesB.size(), expected.size(),
                    faults.empty() ? "sound" : "FAULTY");
        for (const std::string& f : faults)
            std::printf("  %s\n", f.c_str());
        if (faults.empty())
            fs::remove_all(dir);
        else
            ++failed;
        std::fflush(stdout);
    }
    std::printf("%s: %d rounds, %d faulty\n", pairing.c_str(), rounds, failed);
    for (const auto& [what, n] : tally.Outcomes)
        std::printf("  %6d  %s\n", n, what.c_str());
    if (failed == 0)
        fs::remove_all(folder);
    return failed == 0 ? 0 : 1;
}
