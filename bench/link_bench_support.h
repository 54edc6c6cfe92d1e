#pragma once
// Shared pieces of the link benchmarks: a bare echo peer on a pty pair (the
// reference every link figure is a ratio to), one timed request-reply exchange,
// percentiles, and the resident size of this process.
//
// The echo peer does the least a program can do on the PC's end of the line:
// one thread waits in poll() on the pty's slave, reads until a whole request of
// the given size is in, and writes a reply of the given size. Whatever the
// archiver takes beyond that is its own cost.
#include "bench_main.h"
#include "common/deadline.h"
#include "link_client.h"
#include "platform/priority.h"
#include "platform/raw_terminal.h"
#include "request_builder.h"
#include "sim_transport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace linkbench {

using Clock = std::chrono::steady_clock;

// The priority the archiver's port event thread asks for (its highest thread
// priority). The echo thread and the printer's end of both lines run with it
// too, so that the figures show the PC's side and not the other programs that
// share the machine (where the system does not allow it, all stay as they are).
inline constexpr ThreadPriority kLinkPriority = ThreadPriority::Highest;

// Keeps the whole process - the printer's end, the echo threads and every
// thread of the archiver, which inherit it - on one CPU. Whether a wake-up
// crosses CPUs (an idle virtual CPU takes tens of microseconds to wake) would
// otherwise decide each run's figures more than either side's own work, and
// would fall differently on the archiver and the echo. Call it first thing in
// main. BRANTOVEL_BENCH_NO_PIN=1 leaves the threads free. Returns the CPU, or
// -1 when not pinned.
inline int PinToOneCpu() {
    if (const char* v = std::getenv("BRANTOVEL_BENCH_NO_PIN"); v && *v && *v != '0') return -1;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    int cpu = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpu = c; // the last allowed CPU
    if (cpu < 0) return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

// Runs the calling thread (the printer's end) at kLinkPriority while it lives.
// Made after the archiver is built, so that the archiver's own threads keep the
// priorities they ask for themselves.
class PrinterPriority {
  public:
    PrinterPriority() { SetCurrentThreadPriority(kLinkPriority); }
    ~PrinterPriority() { SetCurrentThreadPriority(ThreadPriority::Normal); }
    PrinterPriority(const PrinterPriority&) = delete;
    PrinterPriority& operator=(const PrinterPriority&) = delete;
};

class EchoPeer {
  public:
    // Requests of `requestSize` bytes are answered with `replySize` bytes.
    EchoPeer(std::size_t requestSize, std::size_t replySize)
        : line_(SimTransport::OpenPty()), requestSize_(requestSize), reply_(replySize, 0x5A) {
        fd_ = ::open(line_->PeerPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("echo: cannot open " + line_->PeerPath());
        MakeRawTerminal(fd_);
        if (::pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("echo: no pipe");
        thread_ = std::thread([this] { Run(); });
    }
    ~EchoPeer() {
        const char b = 1;
        (void)!::write(stop_[1], &b, 1);
        thread_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
        ::close(fd_);
    }
    EchoPeer(const EchoPeer&) = delete;
    EchoPeer& operator=(const EchoPeer&) = delete;

    // The printer's end of the echo line.
    SimTransport& Line() { return *line_; }

  private:
    void Run() {
        SetCurrentThreadPriority(kLinkPriority);
        std::vector<std::uint8_t> in(requestSize_ + 1024);
        std::size_t got = 0;
        for (;;) {
            pollfd p[2] = {{stop_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
            if (p[0].revents) return;
            if (!(p[1].revents & POLLIN)) continue;
            const ssize_t n = ::read(fd_, in.data() + got, in.size() - got);
            if (n <= 0) continue;
            got += static_cast<std::size_t>(n);
            while (got >= requestSize_) {
                std::size_t off = 0;
                while (off < reply_.size()) {
                    const ssize_t w = ::write(fd_, reply_.data() + off, reply_.size() - off);
                    if (w > 0) off += static_cast<std::size_t>(w);
                }
                got -= requestSize_;
                std::memmove(in.data(), in.data() + requestSize_, got);
            }
        }
    }

    std::unique_ptr<SimTransport> line_;
    std::size_t requestSize_;
    std::vector<std::uint8_t> reply_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

// Sends `request` whole and reads `replySize` bytes into `reply`. Returns the
// seconds from the request to the reply's last byte (read). The request goes
// in one write, its last byte with its first, so the clock starts just before
// that write: it may return only after the reply is in, because with every
// thread on one CPU the woken peer can run its whole answer inside the
// writer's system call. Throws when the reply does not come within a second.
inline double TimedExchange(SimTransport& line, const std::vector<std::uint8_t>& request, std::uint8_t* reply,
                            std::size_t replySize) {
    const auto start = Clock::now();
    const Deadline deadline(std::chrono::seconds(1));
    line.Write(request.data(), request.size());
    const std::size_t got = line.ReadUntil(reply, replySize, deadline);
    const auto done = Clock::now();
    if (got != replySize)
        throw std::runtime_error("reply of " + std::to_string(replySize) + " bytes expected, " +
                                 std::to_string(got) + " came");
    return std::chrono::duration<double>(done - start).count();
}

// The p-th percentile (0..1) of the samples (nearest rank; reorders them).
inline double Percentile(std::vector<double>& samples, double p) {
    if (samples.empty()) return 0;
    std::size_t k = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k), samples.end());
    return samples[k];
}

// The current resident size of this process in bytes (not the peak).
inline std::size_t ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) throw std::runtime_error("cannot read /proc/self/statm");
    unsigned long size = 0, resident = 0;
    const int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    if (n != 2) throw std::runtime_error("unexpected /proc/self/statm");
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The first three fields of /proc/loadavg: how busy the machine was.
inline std::string LoadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return "unknown";
    char a[16] = "", b[16] = "", c[16] = "";
    const int n = std::fscanf(f, "%15s %15s %15s", a, b, c);
    std::fclose(f);
    return n == 3 ? std::string(a) + " " + b + " " + c : "unknown";
}

// Makes disk `disk` of `printer` current and empty (command 2, polling a wipe
// of an earlier folder); throws when the archiver refuses.
inline void OpenFreshDisk(LinkClient& link, const char* printer, std::uint16_t disk) {
    const std::string step = "open disk (command 2)";
    Reply r = link.Transact(RequestBuilder::OpenDisk(printer, disk, false), step);
    if (r.Status == 0x00) r = link.Poll(0x0002, step + ", wiping");
    if (r.Status != 0xAA) throw std::runtime_error(step + ": " + StatusText(r.Status));
}

// Runs the registered benchmarks with every thread on one CPU and prints where
// they ran and the machine's load; false when the arguments were not understood
// or a benchmark failed.
inline bool RunPinnedBenchmarks(int argc, char** argv) {
    const int cpu = PinToOneCpu();
    const bool ran = benchmain::RunAll(argc, argv);
    std::printf("(%s; load average %s)\n",
                cpu >= 0 ? ("all threads on CPU " + std::to_string(cpu)).c_str() : "threads not pinned",
                LoadAverage().c_str());
    return ran;
}

} // namespace linkbench
