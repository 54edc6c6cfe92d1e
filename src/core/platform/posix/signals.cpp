#include "platform/signals.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {
std::atomic<bool> wakeRequested{false};

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
} // namespace

void BlockStopSignals() {
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::string WaitForStopSignal() {
    const sigset_t set = StopSet();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (wakeRequested.exchange(false)) return {};
        return sig == SIGINT ? "SIGINT" : "SIGTERM";
    }
}

void WakeStopSignalWait() {
    wakeRequested = true;
    // Process-directed: blocked in every thread, it reaches the waiting sigwait
    // (or stays pending for the next one).
    kill(getpid(), SIGTERM);
}
