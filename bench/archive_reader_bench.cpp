// Reading a large archive: 10,000 stored reports of about 10 KB each (about
// 100 MB, five disks of 2,000 reports, twenty reports a day), each with its
// key file, generated once in a temporary folder.
//
//  - TreeOpen: the viewer's model lists the archive and builds its tree.
//    Goal: under 0.3 s. Reference: a bare recursive walk of the same tree.
//  - SearchAll: a search of every report for a phrase (letter case and
//    diacritics folded, each matching line decoded). Goal: at most 1.2 x the
//    time of `grep -r -F -i` (C locale) over the same report files, run in
//    the same benchmark; the CPU times of both are compared too, which holds
//    better than wall time on a machine shared with other work.
//  - PdfExport1000: 1,000 reports checked against their key files and
//    written to a PDF. Goal: under 5 s. Reference: reading the same files.
//
// Each reports its peak resident size (VmHWM, reset before the step through
// /proc/self/clear_refs) in MB; goal: under 50 MB. A summary is printed at
// the end.
#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"
#include "archive/archive_search.h"
#include "archive/key_files.h"
#include "bench_main.h"
#include "report_text.h"
#include "tools/ArchiveViewer_model.h"
#include "tools/archive_export.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const unsigned kReports = benchmain::Sized(10000u, 200u);
constexpr unsigned kPerDisk = 2000;
constexpr unsigned kPerDay = 20;
const std::size_t kReportSize = benchmain::Sized<std::size_t>(10000, 2000);
const std::size_t kPdfReports = benchmain::Sized<std::size_t>(1000, 20);
constexpr const char* kPhrase = "pod lipami"; // once in every report, as "Pod Lipami"

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The archive, made on first use and removed at exit.
struct GeneratedArchive {
    fs::path Root;
    fs::path Archive;
    std::uint64_t Bytes = 0;

    GeneratedArchive() {
        char pattern[] = "/tmp/brantovel-reader-bench-XXXXXX";
        Root = fs::path(mkdtemp(pattern));
        Archive = Root / "archiwum";
        THashManager hash;
        const TBlowfish_cipher& cipher = SharedCipher();
        for (unsigned i = 0; i < kReports; ++i) {
            const unsigned disk = 1 + i / kPerDisk;
            const unsigned number = 1 + i % kPerDisk;
            const TQor_Date date = AddDays(TQor_Date{2012, 1, 2}, i / kPerDay);
            char dir[64], name[16];
            std::snprintf(dir, sizeof dir, "ABC_12345678.%.3u/%.4u/%.2u/%.2u", disk, date.Year, date.Month,
                          date.Day);
            std::snprintf(name, sizeof name, "%.4u", number);
            const fs::path folder = Archive / dir;
            fs::create_directories(folder);
            const std::string text = ReportText(i + 1, kReportSize);
            std::ofstream(folder / (std::string(name) + ".txt"), std::ios::binary) << text;
            // The key file as the archiver writes it, without its flushes.
            const TKeyBlock printerKey = PrinterKey(KeyKind::Report, number);
            const TKeyBlock encoded = EncodeDigest(hash.HashBytes(text.data(), text.size()), cipher);
            std::ofstream key(folder / (std::string(name) + ".skt"), std::ios::binary);
            key.write(reinterpret_cast<const char*>(printerKey.data()), 24);
            key.write(reinterpret_cast<const char*>(encoded.data()), 24);
            Bytes += text.size();
        }
    }
    ~GeneratedArchive() {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
};

GeneratedArchive& Archive() {
    static GeneratedArchive archive;
    return archive;
}

// CPU seconds (user + system) of this process or of its ended children: on a
// busy machine the ratio of CPU times holds better than that of wall times.
double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Peak resident size since the last reset, in MB.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double PeakMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

std::map<std::string, std::string> gSummary;

void Report(benchmark::State& state, const std::string& name, double seconds, double reference, double peak,
            const std::string& goal) {
    state.counters["seconds"] = seconds;
    state.counters["ratio"] = seconds / reference;
    state.counters["peak_MB"] = peak;
    char line[256];
    std::snprintf(line, sizeof line, "%.3f s, %.2f x the reference (%.3f s), peak %.1f MB; goal %s", seconds,
                  seconds / reference, reference, peak, goal.c_str());
    gSummary[name] = line;
}

void TreeOpen(benchmark::State& state) {
    const GeneratedArchive& archive = Archive();
    for (auto _ : state) {
        auto start = Clock::now();
        std::size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(archive.Archive))
            files += e.is_regular_file() ? 1 : 0;
        const double reference = Seconds(Clock::now() - start);
        benchmark::DoNotOptimize(files);

        ResetPeak();
        const double cpuBefore = CpuSeconds(RUSAGE_SELF);
        start = Clock::now();
        const TArchiveViewerModel model(archive.Archive);
        const double seconds = Seconds(Clock::now() - start);
        state.counters["cpu_seconds"] = CpuSeconds(RUSAGE_SELF) - cpuBefore;
        if (model.Items().size() != kReports) state.SkipWithError("not every report listed");
        Report(state, "tree open", seconds, reference, PeakMb(), "under 0.3 s");
    }
}

void SearchAll(benchmark::State& state) {
    const GeneratedArchive& archive = Archive();
    const std::string grep = "LC_ALL=C grep -r -F -i --include='*.txt' '" + std::string(kPhrase) + "' '" +
                             archive.Archive.string() + "' >/dev/null";
    for (auto _ : state) {
        auto start = Clock::now();
        const double grepCpuBefore = CpuSeconds(RUSAGE_CHILDREN);
        if (std::system(grep.c_str()) != 0) state.SkipWithError("grep failed");
        const double grepCpu = CpuSeconds(RUSAGE_CHILDREN) - grepCpuBefore;
        const double reference = Seconds(Clock::now() - start);

        ResetPeak();
        const double cpuBefore = CpuSeconds(RUSAGE_SELF);
        start = Clock::now();
        const auto items = TArchiveReader(archive.Archive).List();
        std::size_t lines = 0;
        const SearchSummary summary = SearchItems(items, kPhrase, [&](const SearchMatch& m) {
            lines += m.Text.size() != 0 ? 1 : 0;
            return true;
        });
        const double seconds = Seconds(Clock::now() - start);
        const double cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
        if (summary.Matches != kReports) state.SkipWithError("not one match per report");
        state.counters["cpu_ratio"] = cpu / grepCpu;
        char line[128];
        std::snprintf(line, sizeof line, "CPU %.3f s, %.2f x grep's CPU (%.3f s)", cpu, cpu / grepCpu,
                      grepCpu);
        gSummary["search all, CPU"] = line;
        state.counters["MB_per_s"] = static_cast<double>(archive.Bytes) / 1e6 / seconds;
        Report(state, "search all", seconds, reference, PeakMb(), "at most 1.2 x grep -r -F -i");
    }
}

void PdfExport1000(benchmark::State& state) {
    const GeneratedArchive& archive = Archive();
    auto items = TArchiveReader(archive.Archive).List();
    items.resize(kPdfReports);
    const fs::path pdf = archive.Root / "export.pdf";
    for (auto _ : state) {
        auto start = Clock::now();
        std::size_t bytes = 0;
        for (const auto& item : items)
            bytes += ReadItemBytes(item.Path).size();
        const double reference = Seconds(Clock::now() - start);
        benchmark::DoNotOptimize(bytes);

        ResetPeak();
        start = Clock::now();
        const ExportSummary summary = ExportPdf(archive.Archive, items, pdf);
        const double seconds = Seconds(Clock::now() - start);
        if (summary.Authentic != kPdfReports) state.SkipWithError("not every report authentic");
        state.counters["pages"] = static_cast<double>(summary.Pages);
        state.counters["pdf_MB"] = static_cast<double>(fs::file_size(pdf)) / 1e6;
        Report(state, "PDF of 1,000 reports", seconds, reference, PeakMb(), "under 5 s");
    }
}

BENCHMARK(TreeOpen)->Iterations(benchmain::Sized(3, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SearchAll)->Iterations(benchmain::Sized(3, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfExport1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    std::printf("generating %u reports of about %zu bytes...\n", kReports, kReportSize);
    std::printf("archive: %.1f MB of reports\n", static_cast<double>(Archive().Bytes) / 1e6);
    if (!benchmain::RunAll(argc, argv)) return 1;
    for (const auto& [name, line] : gSummary)
        std::printf("%s: %s\n", name.c_str(), line.c_str());
    return 0;
}
