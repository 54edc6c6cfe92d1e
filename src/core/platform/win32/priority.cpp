// Priorities as Windows has them: a priority class for the process and a
// level for each thread within it.
#include "platform/priority.h"

#include <windows.h>

namespace {

// Maps the portable level to the Windows thread priority. A value outside the enumerators gets
// normal.
int LevelOf(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Idle:
        return THREAD_PRIORITY_IDLE;
    case ThreadPriority::Lowest:
        return THREAD_PRIORITY_LOWEST;
    case ThreadPriority::BelowNormal:
        return THREAD_PRIORITY_BELOW_NORMAL;
    case ThreadPriority::Normal:
        return THREAD_PRIORITY_NORMAL;
    case ThreadPriority::AboveNormal:
        return THREAD_PRIORITY_ABOVE_NORMAL;
    case ThreadPriority::Highest:
        return THREAD_PRIORITY_HIGHEST;
    case ThreadPriority::TimeCritical:
        return THREAD_PRIORITY_TIME_CRITICAL;
    }
    return THREAD_PRIORITY_NORMAL;
}

} // namespace

bool SetCurrentThreadPriority(ThreadPriority priority) {
    // False when Windows refuses the change.
    return ::SetThreadPriority(::GetCurrentThread(), LevelOf(priority)) != 0;
}

bool RaiseProcessPriority() {
    // An already high or realtime process counts as success, so a realtime class is not lowered to
    // high.
    if (ProcessPriorityIsHigh()) return true;
    return ::SetPriorityClass(::GetCurrentProcess(), HIGH_PRIORITY_CLASS) != 0;
}

bool ProcessPriorityIsHigh() {
    const DWORD priorityClass = ::GetPriorityClass(::GetCurrentProcess());
    // Realtime is above high, so it counts as high here.
    return priorityClass == HIGH_PRIORITY_CLASS || priorityClass == REALTIME_PRIORITY_CLASS;
}
