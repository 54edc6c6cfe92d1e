// Niceness mapped onto the thread priority levels of Windows; the process's
// own priority is its priority class.
#include "platform/thread_priority.h"

#include <windows.h>

bool SetCurrentThreadNiceness(int niceness) {
    int priority = THREAD_PRIORITY_NORMAL;
    if (niceness <= -20)
        priority = THREAD_PRIORITY_TIME_CRITICAL;
    else if (niceness <= -10)
        priority = THREAD_PRIORITY_HIGHEST;
    else if (niceness < 0)
        priority = THREAD_PRIORITY_ABOVE_NORMAL;
    else if (niceness >= 19)
        priority = THREAD_PRIORITY_IDLE;
    else if (niceness >= 10)
        priority = THREAD_PRIORITY_LOWEST;
    else if (niceness > 0)
        priority = THREAD_PRIORITY_BELOW_NORMAL;
    return ::SetThreadPriority(::GetCurrentThread(), priority) != 0;
}

bool RaiseProcessPriority() {
    return ::SetPriorityClass(::GetCurrentProcess(), HIGH_PRIORITY_CLASS) != 0;
}
