#include "platform/signals.h"

#include <csignal>
#include <pthread.h>

namespace {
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
        if (sigwait(&set, &sig) == 0) return sig == SIGINT ? "SIGINT" : "SIGTERM";
    }
}
