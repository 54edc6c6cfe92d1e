// The disk key job over a whole disk of 2200 reports (about 100 MB, ~45 KB
// each, in dated folders, with key files) against a plain OpenSSL SHA-1 loop
// over the same report files with the same read chunk size, in the same run.
// The last line printed is the ratio of the job's time to the loop's (goal:
// at most 1.15).
#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"
#include "archive/TThreadFunc.h"
#include "archive/key_files.h"
#include "archive/key_records.h"
#include "bench_main.h"
#include "settings/TQor_Params_class.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int kReports = benchmain::Sized(2200, 30);
constexpr std::size_t kReportSize = 45 * 1024;
constexpr std::size_t kChunk = 64 * 1024; // the read chunk of THashManager::HashFile

struct Disk {
    fs::path root;
    std::string diskDir;
    std::vector<std::string> reports; // in number order

    Disk() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("brantovel-disk-key-bench-" + std::to_string(rd()));
        diskDir = (root / "ABC_12345678.001").string() + "/";
        std::string text(kReportSize, ' ');
        std::mt19937 gen(7);
        for (int n = 1; n <= kReports; ++n) {
            // Ten reports a day from 2 January 2012 on.
            const int dayIndex = (n - 1) / 10;
            const int month = 1 + dayIndex / 28, day = 2 + dayIndex % 27;
            char folder[32], name[16];
            std::snprintf(folder, sizeof folder, "%.4d/%.2d/%.2d/", 2012, month, day);
            std::snprintf(name, sizeof name, "%.4d.txt", n);
            fs::create_directories(diskDir + folder);
            for (char& c : text)
                c = static_cast<char>(' ' + gen() % 95);
            const std::string path = diskDir + folder + name;
            std::ofstream(path, std::ios::binary)
                .write(text.data(), static_cast<std::streamsize>(text.size()));
            THashManager h;
            TKeyBlock printerKey{};
            printerKey[0] = static_cast<std::uint8_t>(n);
            const TKeyBlock encoded = EncodeDigest(h.HashBytes(text.data(), text.size()), SharedCipher());
            std::ofstream key(path.substr(0, path.size() - 3) + "skt", std::ios::binary);
            key.write(reinterpret_cast<const char*>(printerKey.data()), 24);
            key.write(reinterpret_cast<const char*>(encoded.data()), 24);
            reports.push_back(path);
        }
    }
    ~Disk() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Disk& TheDisk() {
    static Disk disk;
    return disk;
}

TQor_Params& Params() {
    static TQor_Params params([] {
        TSettingsEnv env;
        env.RegistryFile = TheDisk().root / "registry.reg";
        env.DefaultArchiveDir = TheDisk().root;
        return env;
    }());
    return params;
}

// One run of the disk key job over the whole disk.
void RunJob() {
    TthrDiskKeyParams record;
    record.DiskDir = TheDisk().diskDir;
    record.FiscalReportStart = 1;
    record.FiscalReportEnd = kReports;
    record.ReportDateStart = {2012, 1, 1};
    record.ReportDateEnd = {2012, 12, 31};
    TThreadFunc::Start(record, Params())->WaitFor();
    if (LoadResult(record) != kResultDone) throw std::runtime_error("the disk key job failed");
    benchmark::DoNotOptimize(record.sha1Key);
}

// The reference: each report file read in chunks and hashed with EVP, then
// the digest of the digests. With `readKeys` it also reads each report's
// 48-byte key file - work the job cannot skip - to show the job's own
// overhead apart from that of the key files.
void RunPlainLoop(bool readKeys = false) {
    std::vector<unsigned char> chunk(kChunk);
    std::vector<unsigned char> digests;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    for (const std::string& path : TheDisk().reports) {
        if (readKeys) {
            unsigned char key[48];
            std::FILE* k = std::fopen((path.substr(0, path.size() - 3) + "skt").c_str(), "rb");
            if (!k || std::fread(key, 1, sizeof key, k) != sizeof key) throw std::runtime_error("key file");
            std::fclose(k);
            benchmark::DoNotOptimize(key);
        }
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) throw std::runtime_error("cannot open " + path);
        EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
        std::size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), f)) > 0)
            EVP_DigestUpdate(ctx, chunk.data(), got);
        std::fclose(f);
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx, md, &length);
        digests.insert(digests.end(), md, md + length);
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    EVP_DigestUpdate(ctx, digests.data(), digests.size());
    EVP_DigestFinal_ex(ctx, md, &length);
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(md);
}

void BM_DiskKeyJob(benchmark::State& state) {
    for (auto _ : state)
        RunJob();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kReports * kReportSize);
}
BENCHMARK(BM_DiskKeyJob)->Unit(benchmark::kMillisecond)->MinTime(benchmain::Sized(1.0, 0.01))->UseRealTime();

void BM_PlainSha1Loop(benchmark::State& state) {
    for (auto _ : state)
        RunPlainLoop();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kReports * kReportSize);
}
BENCHMARK(BM_PlainSha1Loop)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(benchmain::Sized(1.0, 0.01))
    ->UseRealTime();

// Interleaved rounds, so that the page cache and neighbours on the machine
// weigh on both sides alike; the best round of each is compared.
double MeasureRatio() {
    using Clock = std::chrono::steady_clock;
    double bestJob = 1e300, bestLoop = 1e300, bestLoopWithKeys = 1e300;
    const int rounds = benchmain::Sized(7, 1);
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = Clock::now();
        RunJob();
        const auto t1 = Clock::now();
        RunPlainLoop();
        const auto t2 = Clock::now();
        RunPlainLoop(true);
        const auto t3 = Clock::now();
        bestJob = std::min(bestJob, std::chrono::duration<double>(t1 - t0).count());
        bestLoop = std::min(bestLoop, std::chrono::duration<double>(t2 - t1).count());
        bestLoopWithKeys = std::min(bestLoopWithKeys, std::chrono::duration<double>(t3 - t2).count());
    }
    std::printf("disk key job %.1f ms, plain SHA-1 loop %.1f ms, the loop reading key files too %.1f ms "
                "(best of %d)\n",
                bestJob * 1e3, bestLoop * 1e3, bestLoopWithKeys * 1e3, rounds);
    std::printf("disk key ratio to the loop that reads key files too: %.3f\n", bestJob / bestLoopWithKeys);
    return bestJob / bestLoop;
}

} // namespace

int main(int argc, char** argv) {
    TheDisk();      // generated once, before any timing
    RunPlainLoop(); // warms the page cache
    if (!benchmain::RunAll(argc, argv)) return 1;
    std::printf("disk key ratio (job / plain SHA-1 loop, %d reports of %zu bytes): %.3f\n", kReports,
                kReportSize, MeasureRatio());
    return 0;
}
