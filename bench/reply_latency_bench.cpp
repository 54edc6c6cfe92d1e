// Reply latency of the archiver over a pty: from the request (written whole in
// one call, so its last byte goes with its first) to the reply's last byte, for command 1 (6-byte request,
// 19-byte reply), command 165 (7-byte request, 8-byte reply) and command 6 (7-byte request, 7-byte short
// reply), against a bare echo thread on another pty
// pair that reads a request of the same size and writes a reply of the same
// size. Each iteration times one archiver exchange and one echo exchange, so
// both sides see the same machine load.
//
// Goals: the archiver's median within 2x of the echo's, its 99th percentile
// under 1 ms. The counters carry both medians and 99th percentiles (in
// microseconds) and the ratios; a summary line per command is printed at the end.
#include "archiver_harness.h"
#include "link_bench_support.h"
#include "request_builder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace linkbench;

struct LatencyFigures {
    std::string Name;
    double ArchMedian = 0, ArchP99 = 0, EchoMedian = 0, EchoP99 = 0;
};
std::vector<LatencyFigures> gFigures;

ArchiverHarness::Options QuietArchiver() {
    ArchiverHarness::Options o;
    o.Trace = false;
    return o;
}

// A command the archiver does not know yet: the benchmark is skipped.
struct UnknownCommand : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Checks that the archiver's reply is the one the command calls for.
void CheckReply(const std::uint8_t* reply, std::size_t size, std::uint16_t code, std::uint8_t status) {
    const std::uint16_t got = static_cast<std::uint16_t>(reply[1] | (reply[2] << 8));
    if (got == (code | 0x8000) && reply[5] == 0x55 && status != 0x55)
        throw UnknownCommand("skipped: the archiver answers command " + std::to_string(code) +
                             " with 0x55, unknown command");
    if (got != (code | 0x8000) || reply[5] != status || reply[size - 1] != 0x03)
        throw std::runtime_error("unexpected reply to command " + std::to_string(code) + ": " +
                                 StatusText(reply[5]));
}

void RunMeasure(benchmark::State& state, const char* name, const Request& request, std::size_t replySize,
                std::uint8_t status) {
    ArchiverHarness archiver(QuietArchiver());
    EchoPeer echo(request.Wire.size(), replySize);
    PrinterPriority priority;
    std::uint8_t reply[kFrameSize];
    std::vector<double> arch, ref;
    arch.reserve(static_cast<std::size_t>(state.max_iterations));
    ref.reserve(static_cast<std::size_t>(state.max_iterations));
    // Warm-up: caches, page faults, the scheduler's view of both threads.
    for (int i = 0; i < 300; ++i) {
        TimedExchange(archiver.Line(), request.Wire, reply, replySize);
        CheckReply(reply, replySize, request.Code, status);
        TimedExchange(echo.Line(), request.Wire, reply, replySize);
    }
    for (auto _ : state) {
        const double a = TimedExchange(archiver.Line(), request.Wire, reply, replySize);
        CheckReply(reply, replySize, request.Code, status);
        const double e = TimedExchange(echo.Line(), request.Wire, reply, replySize);
        state.SetIterationTime(a);
        arch.push_back(a);
        ref.push_back(e);
    }
    LatencyFigures f;
    f.Name = name;
    f.ArchMedian = Percentile(arch, 0.5) * 1e6;
    f.ArchP99 = Percentile(arch, 0.99) * 1e6;
    f.EchoMedian = Percentile(ref, 0.5) * 1e6;
    f.EchoP99 = Percentile(ref, 0.99) * 1e6;
    state.counters["arch_median_us"] = f.ArchMedian;
    state.counters["arch_p99_us"] = f.ArchP99;
    state.counters["echo_median_us"] = f.EchoMedian;
    state.counters["echo_p99_us"] = f.EchoP99;
    state.counters["median_ratio"] = f.ArchMedian / f.EchoMedian;
    state.counters["p99_ratio"] = f.ArchP99 / f.EchoP99;
    gFigures.push_back(f);
}

void Measure(benchmark::State& state, const char* name, const Request& request, std::size_t replySize,
             std::uint8_t status) {
    try {
        RunMeasure(state, name, request, replySize, status);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        std::printf("reply latency %s: %s\n", name, e.what());
    }
}

void BM_ReplyLatency_Cmd1(benchmark::State& state) {
    Measure(state, "command 1 (6 -> 19 bytes)", RequestBuilder::GetDateTime(), 19, 0xAA);
}
BENCHMARK(BM_ReplyLatency_Cmd1)
    ->UseManualTime()
    ->Iterations(benchmain::Sized(5000, 50))
    ->Unit(benchmark::kMicrosecond);

void BM_ReplyLatency_Cmd165(benchmark::State& state) {
    Measure(state, "command 165 (7 -> 8 bytes)", RequestBuilder::SelectBaudRate(0), 8, 0xAA);
}
BENCHMARK(BM_ReplyLatency_Cmd165)
    ->UseManualTime()
    ->Iterations(benchmain::Sized(5000, 50))
    ->Unit(benchmark::kMicrosecond);

// The short reply proper: command 6 with no report open is refused (0xFF) in 7
// bytes after a look at the settings under their lock.
void BM_ReplyLatency_Cmd6(benchmark::State& state) {
    Measure(state, "command 6 (7 -> 7 bytes)", RequestBuilder::ConfirmReport(kKeep), 7, 0xFF);
}
BENCHMARK(BM_ReplyLatency_Cmd6)
    ->UseManualTime()
    ->Iterations(benchmain::Sized(5000, 50))
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!linkbench::RunPinnedBenchmarks(argc, argv)) return 1;
    for (const LatencyFigures& f : gFigures)
        std::printf(
            "reply latency %s: archiver median %.1f us, p99 %.1f us; echo median %.1f us, p99 %.1f us; "
            "median ratio %.2f (goal <= 2), p99 %s 1 ms\n",
            f.Name.c_str(), f.ArchMedian, f.ArchP99, f.EchoMedian, f.EchoP99, f.ArchMedian / f.EchoMedian,
            f.ArchP99 < 1000 ? "under" : "OVER");
    return 0;
}
