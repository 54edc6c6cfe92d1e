// Priorities as niceness. On Linux setpriority(PRIO_PROCESS, tid) acts on one
// thread alone, so the process is raised thread by thread.
#include "platform/priority.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kMostFavourable = -20;
constexpr int kLeastFavourable = 19;

// The niceness of thread `tid` (0: the calling thread); false when the thread
// is gone.
bool NicenessOf(id_t tid, int& niceness) {
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, tid);
    if (value == -1 && errno != 0) return false;
    niceness = value;
    return true;
}

int LevelNiceness(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Idle:
        return kLeastFavourable;
    case ThreadPriority::Lowest:
        return 10;
    case ThreadPriority::BelowNormal:
        return 5;
    case ThreadPriority::Normal:
        return 0;
    case ThreadPriority::AboveNormal:
        return -5;
    case ThreadPriority::Highest:
        return -10;
    case ThreadPriority::TimeCritical:
        return kMostFavourable;
    }
    return 0;
}

} // namespace

bool SetCurrentThreadPriority(ThreadPriority priority) {
    // The process's niceness is its first thread's, which every thread
    // started later inherited.
    int process = 0;
    if (!NicenessOf(static_cast<id_t>(::getpid()), process)) process = 0;
    const int level = LevelNiceness(priority);
    const int niceness =
        priority >= ThreadPriority::Normal ? std::min(level, process) : std::max(level, process);
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceness) == 0;
}

bool RaiseProcessPriority() {
    bool allRaised = true;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const id_t tid = static_cast<id_t>(std::strtol(entry.path().filename().c_str(), nullptr, 10));
        int niceness = 0;
        if (tid == 0 || !NicenessOf(tid, niceness)) continue; // ended meanwhile
        if (niceness <= kHighProcessNiceness) continue;
        if (::setpriority(PRIO_PROCESS, tid, kHighProcessNiceness) != 0 && errno != ESRCH) allRaised = false;
    }
    // Without /proc the calling thread alone, which later threads inherit.
    if (ec) {
        int niceness = 0;
        if (NicenessOf(0, niceness) && niceness > kHighProcessNiceness)
            allRaised = ::setpriority(PRIO_PROCESS, 0, kHighProcessNiceness) == 0;
    }
    return allRaised && ProcessPriorityIsHigh();
}

bool ProcessPriorityIsHigh() {
    int niceness = 0;
    return NicenessOf(0, niceness) && niceness <= kHighProcessNiceness;
}
