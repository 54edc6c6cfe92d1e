// Copying a stored disk folder (CopyDiskFolder, with progress and the
// question before replacing, as the copy tools run it) against `cp -r` of the
// same tree followed by `sync -f` of the target's file system, in the same
// run: the copy is a transaction that is on the disk when it returns, so its
// fair reference is a plain copy made just as lasting. The disk holds real-sized reports (~45 KB each,
// ten a day in dated folders) with their 48-byte key files, labels and a disk
// key file.
//
// Size: BRANTOVEL_COPY_BENCH_MB (default 64) megabytes of reports; 1000 gives
// the 1 GB disk the copy is judged on. The tree lives below $TMPDIR (else
// /tmp; it must be a disk file system, not tmpfs, for the figure to mean
// anything) and is removed at the end. The last line printed is the copy's
// throughput as a ratio to that of `cp -r` + `sync -f` (goal: at least 0.9).
#include "bench_main.h"
#include "common/user_interface.h"
#include "platform/volumes.h"
#include "tools/folder_copy.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReportSize = 45 * 1024;
const int kRounds = benchmain::Sized(8, 1);

std::size_t ReportsWanted() {
    const char* mb = std::getenv("BRANTOVEL_COPY_BENCH_MB");
    const long megabytes = mb ? std::strtol(mb, nullptr, 10) : benchmain::Sized(64L, 2L);
    return std::max<std::size_t>(1,
                                 static_cast<std::size_t>(std::max(1L, megabytes)) * 1'000'000 / kReportSize);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct Tree {
    fs::path root;
    fs::path disk;
    std::size_t reports = 0;
    std::uint64_t bytes = 0;

    Tree() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("brantovel-copy-bench-" + std::to_string(rd()));
        disk = root / "archive/ABC_12345678.001";
        reports = ReportsWanted();
        // A pool of random texts, each report one of them with its number in
        // front: the bytes differ from file to file without a random draw per
        // character (which made a 1 GB tree take minutes to write).
        std::mt19937 gen(11);
        std::vector<std::string> pool(16, std::string(kReportSize, ' '));
        for (std::string& text : pool)
            for (char& c : text)
                c = static_cast<char>(' ' + gen() % 95);
        std::string key(48, '\0');
        char folder[32], name[16];
        // Numbers run 1..2200 per disk in the archive; a larger tree simply
        // spreads further over the calendar.
        for (std::size_t n = 1; n <= reports; ++n) {
            const std::size_t dayIndex = (n - 1) / 10;
            std::snprintf(folder, sizeof folder, "%.4zu/%.2zu/%.2zu", 2012 + dayIndex / 336,
                          1 + dayIndex / 28 % 12, 1 + dayIndex % 28);
            std::snprintf(name, sizeof name, "%.4zu", 1 + (n - 1) % 9999);
            fs::create_directories(disk / folder);
            std::string& text = pool[n % pool.size()];
            text.replace(0, 12, std::to_string(1'000'000'000'000 + n).substr(1));
            for (char& c : key)
                c = static_cast<char>(gen());
            WriteFile(disk / folder / (std::string(name) + ".txt"), text);
            WriteFile(disk / folder / (std::string(name) + ".skt"), key);
            bytes += text.size() + key.size();
        }
        for (int label = 1; label <= 3; ++label) {
            std::snprintf(name, sizeof name, "%.3d", label);
            WriteFile(disk / ("ETYKIETA_" + std::string(name) + ".TXT"), std::string(2000, 'L'));
            WriteFile(disk / ("ETYKIETA_" + std::string(name) + ".skt"), key);
        }
        WriteFile(disk / "ABC_12345678_001.skt", key);
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

fs::path Target() {
    return TheTree().root / "usb";
}

void ClearTarget() {
    std::error_code ec;
    fs::remove_all(Target(), ec);
}

void RunCopyDiskFolder() {
    SilentUserInterface ui(true);
    if (!CopyDiskFolder(TheTree().disk.string(), Target().string(), ui)) throw std::runtime_error(ui.errors);
}

void RunCpRSync() {
    const std::string command = "cp -r '" + TheTree().disk.string() + "' '" + Target().string() +
                                "' && sync -f '" + Target().string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cp -r failed");
}

template <void (*Copy)()> void BM_Copy(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ClearTarget();
        state.ResumeTiming();
        Copy();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheTree().bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * TheTree().reports * 2));
}
BENCHMARK_TEMPLATE(BM_Copy, RunCopyDiskFolder)
    ->Name("BM_CopyDiskFolder")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Copy, RunCpRSync)->Name("BM_CpRSync")->Unit(benchmark::kMillisecond)->UseRealTime();

// Interleaved rounds, so that the page cache and neighbours on the machine
// weigh on both sides alike; the best round of each is compared.
double MeasureRatio() {
    using Clock = std::chrono::steady_clock;
    double bestCopy = 1e300, bestCp = 1e300;
    auto timed = [](void (*copy)()) {
        ClearTarget();
        const auto t0 = Clock::now();
        copy();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    // The order alternates, so that neither side always follows the other's
    // deletion and writeback.
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            bestCopy = std::min(bestCopy, timed(RunCopyDiskFolder));
            bestCp = std::min(bestCp, timed(RunCpRSync));
        } else {
            bestCp = std::min(bestCp, timed(RunCpRSync));
            bestCopy = std::min(bestCopy, timed(RunCopyDiskFolder));
        }
    }
    ClearTarget();
    const double mb = static_cast<double>(TheTree().bytes) / 1e6;
    std::printf("CopyDiskFolder %.1f ms (%.0f MB/s), cp -r + sync %.1f ms (%.0f MB/s), best of %d\n",
                bestCopy * 1e3, mb / bestCopy, bestCp * 1e3, mb / bestCp, kRounds);
    return bestCp / bestCopy;
}

} // namespace

int main(int argc, char** argv) {
    TheTree();    // generated once, before any timing
    RunCpRSync(); // warms the page cache
    ClearTarget();
    if (!benchmain::RunAll(argc, argv)) return 1;
    std::printf("disk copy throughput ratio (CopyDiskFolder / cp -r + sync, %zu reports with key files, %.0f "
                "MB): %.3f\n",
                TheTree().reports, static_cast<double>(TheTree().bytes) / 1e6, MeasureRatio());
    return 0;
}
