// The tray application's responsiveness.
//
// 1. State event -> icon: the time from the archiver's state event, raised on
//    another thread as the port's event thread raises it, to the tray icon's
//    change on the window's thread. Reference: the same hand-over of an empty
//    call (Qt's queued hop alone), measured alternately in the same run.
//    Goal: median and 99th percentile under 50 ms.
// 2. Start -> icon shown: from starting `brantovel` to its tray icon being
//    shown (it listens for later starts right after showing the icon), with a
//    warm cache. Reference: `brantovel --version`, the same program loaded and
//    ended before any window. Goal: under 300 ms.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "ArchMain_form.h"
#include "bench_main.h"
#include "child_process.h"
#include "common/deadline.h"
#include "help_files.h"
#include "temp_dir.h"

#include <QApplication>
#include <QLocalSocket>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

struct Figures {
    double median = 0, p99 = 0, refMedian = 0, refP99 = 0;
};
Figures gEvent, gStart;

// A thread that raises one call when asked, as the port's event thread does.
class EventThread {
  public:
    EventThread()
        : thread_([this] {
              std::unique_lock lk(m_);
              for (;;) {
                  cv_.wait(lk, [this] { return job_ || stop_; });
                  if (stop_) return;
                  auto job = std::move(job_);
                  job_ = nullptr;
                  lk.unlock();
                  start_ = Clock::now();
                  job();
                  lk.lock();
              }
          }) {}
    ~EventThread() {
        {
            std::lock_guard lk(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void Raise(std::function<void()> job) {
        {
            std::lock_guard lk(m_);
            job_ = std::move(job);
        }
        cv_.notify_all();
    }
    Clock::time_point start_;

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::function<void()> job_;
    bool stop_ = false;
    std::thread thread_;
};

// Runs the window's event loop until `done`.
void SpinUntil(const std::atomic<bool>& done) {
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_StateEventToIcon(benchmark::State& state) {
    TempDir home;
    std::filesystem::create_directories(home.path() / "archive");
    TfrmMainSetup setup;
    setup.Settings = {home.path() / "registry.reg", home.path() / "brantovel", home.path() / "autostart",
                      home.path() / "archive"};
    setup.Archiver.WatchDevices = false;
    TfrmMain form(std::move(setup));
    TArchiverHostEvents events = form.BindEvents({});
    EventThread eventThread;
    QObject receiver;

    std::atomic<bool> done{false};
    Clock::time_point changed;
    QObject::connect(&form, &TfrmMain::trayIconIndexChanged, [&] {
        changed = Clock::now();
        done = true;
    });
    std::vector<double> latency, reference;
    int next = 1;
    auto oneEvent = [&] {
        done = false;
        const int s = next;
        next = next == 1 ? 2 : 1; // every event changes the icon
        eventThread.Raise([&events, s] { events.OnNewState(s); });
        SpinUntil(done);
        return std::chrono::duration<double>(changed - eventThread.start_).count();
    };
    auto oneHop = [&] {
        done = false;
        eventThread.Raise([&] {
            QMetaObject::invokeMethod(
                &receiver,
                [&] {
                    changed = Clock::now();
                    done = true;
                },
                Qt::QueuedConnection);
        });
        SpinUntil(done);
        return std::chrono::duration<double>(changed - eventThread.start_).count();
    };
    for (int i = 0; i < benchmain::Sized(50, 2); ++i)
        oneEvent(), oneHop(); // warm-up
    for (auto _ : state) {
        const double t = oneEvent();
        state.SetIterationTime(t);
        latency.push_back(t);
        reference.push_back(oneHop());
    }
    gEvent = {Percentile(latency, 0.5) * 1e3, Percentile(latency, 0.99) * 1e3,
              Percentile(reference, 0.5) * 1e3, Percentile(reference, 0.99) * 1e3};
    state.counters["median_ms"] = gEvent.median;
    state.counters["p99_ms"] = gEvent.p99;
    state.counters["ref_median_ms"] = gEvent.refMedian;
    state.counters["median_ratio"] = gEvent.median / gEvent.refMedian;
}
BENCHMARK(BM_StateEventToIcon)
    ->UseManualTime()
    ->Iterations(benchmain::Sized(2000, 20))
    ->Unit(benchmark::kMicrosecond);

void BM_StartToIconShown(benchmark::State& state) {
    TempDir home;
    std::filesystem::create_directories(home.path() / "archive");
    std::filesystem::create_directories(home.path() / "run");
    {
        TQor_Params params({home.path() / "registry.reg", home.path() / "brantovel",
                            home.path() / "autostart", home.path() / "archive"});
        std::lock_guard lk(params.SettingsLock);
        params.WriteParams();
    }
    // The program keeps its instance lock and socket only in a runtime folder
    // private to its user, as a real one is.
    std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (home.path() / "run").c_str(), 1);
    const std::string program = std::string(BRANTOVEL_BINARY_DIR) + "/brantovel";
    const QString socket = QString::fromStdString(
        (home.path() / "run" / "kelvostrabrantovelC0267338-C6A7-4DA8-803E-775F013E9977.sock").string());

    auto startToShown = [&] {
        const auto t0 = Clock::now();
        ChildProcess child(program, {"--registry", (home.path() / "registry.reg").string()},
                           home.path() / "log");
        const Deadline limit(std::chrono::seconds(60));
        for (;;) {
            QLocalSocket s;
            s.connectToServer(socket);
            if (s.waitForConnected(50)) break;
            if (!child.Running()) throw std::runtime_error("brantovel ended: " + child.Output());
            if (limit.Expired()) {
                child.Signal(SIGTERM);
                child.Wait(std::chrono::seconds(10));
                throw std::runtime_error("brantovel did not listen on " + socket.toStdString() +
                                         " within 60 s: " + child.Output());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        child.Signal(SIGTERM);
        child.Wait(std::chrono::seconds(10));
        return t;
    };
    auto bareStart = [&] {
        const auto t0 = Clock::now();
        ChildProcess child(program, {"--version"}, home.path() / "version.log");
        child.Wait(std::chrono::seconds(10));
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> shown, reference;
    try {
        startToShown(), bareStart(); // warm the cache
        for (auto _ : state) {
            const double t = startToShown();
            state.SetIterationTime(t);
            shown.push_back(t);
            reference.push_back(bareStart());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    gStart = {Percentile(shown, 0.5) * 1e3, Percentile(shown, 0.99) * 1e3, Percentile(reference, 0.5) * 1e3,
              Percentile(reference, 0.99) * 1e3};
    state.counters["median_ms"] = gStart.median;
    state.counters["p99_ms"] = gStart.p99;
    state.counters["ref_median_ms"] = gStart.refMedian;
    state.counters["median_ratio"] = gStart.median / gStart.refMedian;
}
BENCHMARK(BM_StartToIconShown)
    ->UseManualTime()
    ->Iterations(benchmain::Sized(20, 2))
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!benchmain::RunAll(argc, argv)) return 1;
    std::printf("state event -> icon: median %.3f ms, p99 %.3f ms (goal < 50 ms); queued hop alone: median "
                "%.3f ms, p99 %.3f ms; median ratio %.2f\n",
                gEvent.median, gEvent.p99, gEvent.refMedian, gEvent.refP99, gEvent.median / gEvent.refMedian);
    std::printf("start -> icon shown: median %.1f ms, p99 %.1f ms (goal < 300 ms); program start alone "
                "(--version): median %.1f ms; ratio %.2f\n",
                gStart.median, gStart.p99, gStart.refMedian, gStart.median / gStart.refMedian);
    return 0;
}
