#pragma once

// Collects the real time of each benchmark run so that a program can print
// how its figures compare once all have run. Of a benchmark run several times
// (repetitions) the fastest run is kept: other work on the machine only ever
// adds time.

#include <benchmark/benchmark.h>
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

} // namespace benchratios
