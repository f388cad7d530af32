#pragma once
// The console reporter of Google Benchmark that also keeps each benchmark's
// real time per iteration (the median when repetitions are asked for), so that
// a comparison with a peer library can print its ratios after the run.

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace BV::bench {

class TimeKeepingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (Run const& run : runs) {
            bool const median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration && run.iterations > 0) || median)
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The named benchmark's time per iteration (in its unit), or -1 when it
    // did not run.
    double timeOf(std::string const& name) const
    {
        auto const found = m_times.find(name);
        return found == m_times.end() ? -1.0 : found->second;
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace BV::bench
