// Block rate of the archiver over a pty: 528-byte report blocks (command 4,
// 538 bytes on the wire, each answered with a 7-byte reply) stored into a real
// report file of a temporary archive, against a bare echo thread on another pty
// pair that reads 538 bytes and writes 7. Each iteration sends one block to the
// archiver and one to the echo, so both sides see the same machine load; a
// cycle is timed from the request's first byte to the reply's last.
//
// Goal: the archiver stores blocks at no less than half the echo's rate. The
// counters carry both rates and their ratio; a summary line is printed at the end.
//
// Run for report mode 0 (the report written straight into its dated folder)
// and mode 2 (part mode: a part file that a restarted archiver reopens and goes
// on appending to).
//
// The archiver must know commands 2 (open disk), 3 (open report) and 4; while it
// answers command 2 with 0x55 (unknown command) the benchmark is skipped.
#include "archiver_harness.h"
#include "link_bench_support.h"
#include "report_text.h"
#include "request_builder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace linkbench;

constexpr const char* kPrinter = "ABC 12345678";
constexpr std::uint16_t kDisk = 1;
constexpr std::size_t kBlocksPerReport = 1000; // a fresh report file now and then keeps the files small
constexpr std::size_t kRequestSize = kMaxTextBlock + 10;
constexpr std::size_t kReplySize = 7;

struct RateFigures {
    int Mode = 0;
    double ArchRate = 0, EchoRate = 0;
};
std::vector<RateFigures> gFigures;

// 528 bytes of report text, no NUL.
std::string Block() {
    std::string s;
    while (s.size() < kMaxTextBlock)
        s += "PARAGON FISKALNY  SPRZEDAZ OPODATKOWANA A  123,45\r\n";
    s.resize(kMaxTextBlock);
    return s;
}

void OpenReport(LinkClient& link, std::uint16_t number, std::uint8_t mode) {
    link.Expect(RequestBuilder::OpenReport(kPrinter, kDisk, number, TQor_Date{2012, 2, 25},
                                           static_cast<std::uint32_t>(kBlocksPerReport * kMaxTextBlock),
                                           mode),
                "open report (command 3)", 0xAA);
}

void RunBlockRate(benchmark::State& state) {
    ArchiverHarness::Options options;
    options.Trace = false;
    ArchiverHarness archiver(options);
    EchoPeer echo(kRequestSize, kReplySize);
    PrinterPriority priority;
    linkbench::OpenFreshDisk(archiver.Link(), kPrinter, kDisk);
    const auto mode = static_cast<std::uint8_t>(state.range(0));
    std::uint16_t report = 1;
    OpenReport(archiver.Link(), report, mode);

    const Request block = RequestBuilder::WriteReportPart(Block());
    if (block.Wire.size() != kRequestSize) throw std::runtime_error("a block frame is not 538 bytes");
    std::uint8_t reply[kReplySize];
    auto send = [&](SimTransport& line) { return TimedExchange(line, block.Wire, reply, kReplySize); };
    for (int i = 0; i < 100; ++i) { // warm-up
        send(archiver.Line());
        send(echo.Line());
    }

    double archSeconds = 0, echoSeconds = 0;
    std::size_t blocks = 100;
    for (auto _ : state) {
        if (++blocks % kBlocksPerReport == 0) {
            state.PauseTiming();
            OpenReport(archiver.Link(), ++report, mode);
            state.ResumeTiming();
        }
        const double a = send(archiver.Line());
        if (reply[5] != 0xAA) {
            state.SkipWithError(("command 4 answered with " + StatusText(reply[5])).c_str());
            return;
        }
        const double e = send(echo.Line());
        state.SetIterationTime(a);
        archSeconds += a;
        echoSeconds += e;
    }
    const double n = static_cast<double>(state.iterations());
    RateFigures f{mode, n / archSeconds, n / echoSeconds};
    state.counters["arch_blocks_per_s"] = f.ArchRate;
    state.counters["echo_blocks_per_s"] = f.EchoRate;
    state.counters["rate_ratio"] = f.ArchRate / f.EchoRate;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMaxTextBlock));
    gFigures.push_back(f);
}

void BM_BlockRate(benchmark::State& state) {
    try {
        RunBlockRate(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_BlockRate)
    ->ArgName("mode")
    ->Arg(0)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(benchmain::Sized(2000, 50))
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!linkbench::RunPinnedBenchmarks(argc, argv)) return 1;
    for (const RateFigures& f : gFigures)
        std::printf(
            "block rate (528-byte blocks, command 4, report mode %d): archiver %.0f blocks/s, echo %.0f "
            "blocks/s, ratio %.2f (goal >= 0.5) - %s\n",
            f.Mode, f.ArchRate, f.EchoRate, f.ArchRate / f.EchoRate,
            f.ArchRate / f.EchoRate >= 0.5 ? "met" : "MISSED");
    return 0;
}
