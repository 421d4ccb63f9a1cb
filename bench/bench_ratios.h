// bench_ratios.h - a main for the benchmark programs that, after Google
// Benchmark's usual table, prints ratios between benchmarks of the same run:
// for each pair, the time of the first over the time of the second, so a ratio
// of 0.5 means that the second takes twice as long as the first.
#pragma once

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <unistd.h> // isatty

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
    std::string label;
    std::string reference; // the benchmark whose time is divided
    std::string measured;  // by this one's
};

// Google Benchmark's console table, keeping each benchmark's time an
// iteration (in nanoseconds) by the name it was registered under.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0)
                ns[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    std::map<std::string, double> ns;
};

// Runs the benchmarks that the command line selects, then prints `title` and
// one line per ratio whose two benchmarks both ran.
inline int run_with_ratios(int argc, char **argv, const char *title, const std::vector<Ratio> &ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bool any = false;
    for (const Ratio &r : ratios) {
        auto a = reporter.ns.find(r.reference), b = reporter.ns.find(r.measured);
        if (a == reporter.ns.end() || b == reporter.ns.end() || b->second <= 0)
            continue;
        if (!any)
            printf("\n%s\n", title);
        any = true;
        printf("  %-44s %9.3f   (%.1f ns / %.1f ns)\n", r.label.c_str(), a->second / b->second, a->second, b->second);
    }
    return 0;
}

} // namespace bench
