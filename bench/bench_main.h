#pragma once
// What every benchmark program shares: a smoke mode and a main body whose exit
// status tells whether every benchmark ran.
//
// BRANTOVEL_BENCH_SMOKE=1 runs each benchmark briefly on small sizes. The test
// run uses it so that a benchmark that no longer builds or runs is seen at once;
// its figures mean nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchmain {

inline bool Smoke() {
    const char* v = std::getenv("BRANTOVEL_BENCH_SMOKE");
    return v && *v && std::string(v) != "0";
}

// `full` normally, `smoke` in smoke mode: sizes, iteration and round counts.
template <typename T> T Sized(T full, T smoke) {
    return Smoke() ? smoke : full;
}

// Passes every run on to the console and counts the runs that ended in an error
// (a benchmark that called SkipWithError).
class ErrorCountingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) ++errors;
        ConsoleReporter::ReportRuns(runs);
    }
    int errors = 0;
};

// Initialises Google Benchmark with the program's arguments (in smoke mode a
// short minimum time comes first, so that an explicit one still wins) and runs
// every registered benchmark. False when the arguments were not understood, no
// benchmark ran, or one ended in an error; the reason goes to stderr.
inline bool RunAll(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=0.01";
    if (Smoke()) args.insert(args.begin() + 1, minTime.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
    ErrorCountingReporter reporter;
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (ran == 0) std::fprintf(stderr, "%s: no benchmark ran\n", argv[0]);
    if (reporter.errors) std::fprintf(stderr, "%s: %d benchmark run(s) failed\n", argv[0], reporter.errors);
    return ran > 0 && reporter.errors == 0;
}

} // namespace benchmain
