// Memory of a long session: the archiver (in this process, on a pty) stores
// 10,000 small reports in mode 0, each opened (command 3), written in one
// block (command 4), closed (command 5, its key job polled to the end) and kept
// (command 6), so nothing stays pending in the archiver. The resident size
// (current, from /proc/self/statm, not the peak) is taken after 100 reports and
// again after 10,000.
//
// Goal: the resident size grows by at most 1 MiB between the two. The counters
// carry both sizes and the growth in KiB; a summary line is printed at the end.
//
// The printer numbers its reports 1 to 2200 only, so the session reuses the
// numbers with later dates: every report still gets its own file and key file.
// The archive and the settings hive lie in a temporary folder on /dev/shm
// (unless TMPDIR names another place): the figure is about memory, and on a
// disk the archiver's flushes (report blocks, key files, settings) would make
// the 10,000 reports take minutes. Files written with write() on tmpfs are not
// part of the process's resident size.
//
// While the archiver answers command 2 with 0x55 (unknown command) the
// benchmark is skipped.
#include "archiver_harness.h"
#include "bench_main.h"
#include "link_bench_support.h"
#include "report_text.h"
#include "request_builder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace linkbench;

constexpr const char* kPrinter = "ABC 12345678";
constexpr std::uint16_t kDisk = 1;
constexpr unsigned kFirstMark = 100;
const unsigned kReports = benchmain::Sized(10000u, 120u);
constexpr unsigned kLastReportNumber = 2200;

struct MemoryFigures {
    std::size_t AfterFirst = 0, AfterAll = 0;
    double Seconds = 0;
};
std::optional<MemoryFigures> gFigures;

// Report i (1-based) of the session: its number cycles through 1..2200, its
// date moves on a day every four reports.
void StoreReport(LinkClient& link, unsigned i, const std::string& text, const TPrinterKey& key) {
    const auto number = static_cast<std::uint16_t>((i - 1) % kLastReportNumber + 1);
    const TQor_Date date = AddDays(TQor_Date{2012, 2, 25}, (i - 1) / 4);
    const auto size = static_cast<std::uint32_t>(text.size());
    const std::string name = "report " + std::to_string(i) + " (number " + std::to_string(number) + ")";
    link.Expect(RequestBuilder::OpenReport(kPrinter, kDisk, number, date, size, 0),
                name + ": open report (command 3)", 0xAA);
    link.Expect(RequestBuilder::WriteReportPart(text), name + ": report block (command 4)", 0xAA);
    link.Expect(RequestBuilder::CloseReport(key, kPrinter, kDisk, number, date, size),
                name + ": close report (command 5)", 0x00);
    const Reply r = link.Poll(Cmd::CloseReport, name + ": report key (command 5, polling)");
    if (r.Status != 0xAA || r.Len != 49)
        throw std::runtime_error("report " + std::to_string(i) + ": key poll answered " +
                                 StatusText(r.Status));
    link.Expect(RequestBuilder::ConfirmReport(kKeep), name + ": keep report (command 6)", 0xAA);
}

void RunSessionMemory(benchmark::State& state) {
    ArchiverHarness::Options options;
    options.Trace = false;
    options.Link.PollInterval = std::chrono::milliseconds(0);
    ArchiverHarness archiver(options);
    LinkClient& link = archiver.Link();
    linkbench::OpenFreshDisk(link, kPrinter, kDisk);
    const std::string text = ReportText(1).substr(0, 100);
    const TPrinterKey key = PrinterKey(KeyKind::Report, 1);
    MemoryFigures f;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (unsigned i = 1; i <= kReports; ++i) {
            StoreReport(link, i, text, key);
            if (i == kFirstMark) f.AfterFirst = ResidentBytes();
        }
        f.AfterAll = ResidentBytes();
        f.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double growthKiB = (static_cast<double>(f.AfterAll) - static_cast<double>(f.AfterFirst)) / 1024.0;
    state.counters["rss_after_100_KiB"] = static_cast<double>(f.AfterFirst) / 1024.0;
    state.counters["rss_after_10000_KiB"] = static_cast<double>(f.AfterAll) / 1024.0;
    state.counters["growth_KiB"] = growthKiB;
    state.counters["reports_per_s"] = kReports / f.Seconds;
    gFigures = f;
}

void BM_SessionMemory(benchmark::State& state) {
    try {
        RunSessionMemory(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_SessionMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm"))
        ::setenv("TMPDIR", "/dev/shm", 1);
    if (!benchmain::RunAll(argc, argv)) return 1;
    std::printf("(archive below %s)\n", std::filesystem::temp_directory_path().c_str());
    if (gFigures) {
        const double growth =
            (static_cast<double>(gFigures->AfterAll) - static_cast<double>(gFigures->AfterFirst)) /
            (1024.0 * 1024.0);
        std::printf(
            "session memory: resident %.2f MiB after %u reports, %.2f MiB after %u reports, growth %.3f MiB "
            "(goal <= 1 MiB) - %s\n",
            static_cast<double>(gFigures->AfterFirst) / (1024.0 * 1024.0), kFirstMark,
            static_cast<double>(gFigures->AfterAll) / (1024.0 * 1024.0), kReports, growth,
            growth <= 1.0 ? "met" : "MISSED");
    }
    return 0;
}
