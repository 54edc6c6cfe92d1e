// Execute on 4 KiB buffers against OpenSSL's Blowfish ECB in the same run.
// The last line printed is the ratio of our time per buffer to OpenSSL's
// (below 1.0 means faster).
#include "archive/TBlowfish_cipher_class.h"
#include "bench_main.h"

#include <benchmark/benchmark.h>

// The low-level Blowfish calls are deprecated in OpenSSL 3 but are the
// plainest reference for a single-block ECB loop.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 4096;

std::vector<std::uint8_t> MakeBuffer() {
    std::vector<std::uint8_t> v(kBufferSize);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return v;
}

void OpenSslEncode(const BF_KEY& key, std::uint8_t* p, std::size_t n) {
    for (std::size_t off = 0; off < n; off += 8)
        BF_ecb_encrypt(p + off, p + off, &key, BF_ENCRYPT);
}

BF_KEY MakeOpenSslKey() {
    BF_KEY key;
    BF_set_key(&key, static_cast<int>(TBlowfish_cipher::kBuiltInKey.size()),
               reinterpret_cast<const unsigned char*>(TBlowfish_cipher::kBuiltInKey.data()));
    return key;
}

void BM_Ours(benchmark::State& state) {
    const TBlowfish_cipher& c = SharedCipher();
    auto buffer = MakeBuffer();
    for (auto _ : state) {
        c.Execute(state.range(0), buffer.data(), static_cast<std::int32_t>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}
BENCHMARK(BM_Ours)->Arg(blf_encode)->Arg(blf_decode);

void BM_OpenSsl(benchmark::State& state) {
    const BF_KEY key = MakeOpenSslKey();
    auto buffer = MakeBuffer();
    const int mode = state.range(0) == blf_encode ? BF_ENCRYPT : BF_DECRYPT;
    for (auto _ : state) {
        for (std::size_t off = 0; off < kBufferSize; off += 8)
            BF_ecb_encrypt(buffer.data() + off, buffer.data() + off, &key, mode);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}
BENCHMARK(BM_OpenSsl)->Arg(blf_encode)->Arg(blf_decode);

// Interleaved rounds of both, so that frequency changes and neighbours on the
// machine weigh on both sides alike; the best round of each is compared.
double MeasureRatio() {
    using Clock = std::chrono::steady_clock;
    const TBlowfish_cipher& c = SharedCipher();
    const BF_KEY key = MakeOpenSslKey();
    auto buffer = MakeBuffer();
    const int kRounds = benchmain::Sized(30, 2), kBuffersPerRound = benchmain::Sized(400, 10);
    double bestOurs = 1e300, bestTheirs = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBuffersPerRound; ++i)
            c.Execute(blf_encode, buffer.data(), static_cast<std::int32_t>(kBufferSize));
        benchmark::DoNotOptimize(buffer.data());
        auto t1 = Clock::now();
        for (int i = 0; i < kBuffersPerRound; ++i)
            OpenSslEncode(key, buffer.data(), kBufferSize);
        benchmark::DoNotOptimize(buffer.data());
        auto t2 = Clock::now();
        bestOurs = std::min(bestOurs, std::chrono::duration<double>(t1 - t0).count());
        bestTheirs = std::min(bestTheirs, std::chrono::duration<double>(t2 - t1).count());
    }
    return bestOurs / bestTheirs;
}

} // namespace

#pragma GCC diagnostic pop

int main(int argc, char** argv) {
    if (!benchmain::RunAll(argc, argv)) return 1;
    std::printf("cipher ratio (ours / OpenSSL, 4 KiB encode, best of interleaved rounds): %.3f\n",
                MeasureRatio());
    return 0;
}
