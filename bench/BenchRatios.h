#pragma once

// Collects the real time of each benchmark run so that a program can print
// how its figures compare once all have run (of a benchmark run several times,
// repetitions, the fastest run is kept: other work on the machine only ever
// adds time); times pieces of work in turns; prints each figure with its goal
// and whether this run met it.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchratios {

class TRecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const double seconds =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                const auto it = FSeconds.find(run.benchmark_name());
                if (it == FSeconds.end() || seconds < it->second)
                    FSeconds[run.benchmark_name()] = seconds;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration of the named benchmark; 0 when it did not run.
    double Seconds(const std::string& name) const {
        const auto it = FSeconds.find(name);
        return it == FSeconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> FSeconds;
};

// The wall time in seconds of each piece of work, run once each in turn.
inline void AlternatingTimes(const std::vector<std::function<void()>>& work,
                             std::vector<double>& seconds) {
    using Clock = std::chrono::steady_clock;
    seconds.clear();
    for (const auto& w : work) {
        const auto start = Clock::now();
        w();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// The median wall time in seconds of each piece of work, run in turns (a, b,
// a, b, ...) `rounds` times over: a change in the machine's load then falls
// on all of them alike, where runs one after the other would compare one
// load with another. Each piece runs once first to warm the caches.
inline std::vector<double> AlternatingMedians(const std::vector<std::function<void()>>& work,
                                              int rounds) {
    std::vector<std::vector<double>> times(work.size());
    for (const auto& w : work)
        w();
    std::vector<double> round;
    for (int r = 0; r < rounds; ++r) {
        AlternatingTimes(work, round);
        for (std::size_t i = 0; i < work.size(); ++i)
            times[i].push_back(round[i]);
    }
    std::vector<double> medians;
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        medians.push_back(t.empty() ? 0.0 : t[t.size() / 2]);
    }
    return medians;
}

enum class TGoal { AtMost, AtLeast };

// Prints "label = 2.41x  (goal: at most 3x) met" and returns whether it was.
inline bool PrintGoal(const char* label, double value, TGoal goal, double limit,
                      const char* unit = "x") {
    const bool met = goal == TGoal::AtMost ? value <= limit : value >= limit;
    std::printf("%s = %.2f%s  (goal: %s %g%s) %s\n", label, value, unit,
                goal == TGoal::AtMost ? "at most" : "at least", limit, unit,
                met ? "met" : "missed");
    return met;
}

} // namespace benchratios
