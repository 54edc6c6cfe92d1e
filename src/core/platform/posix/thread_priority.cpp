// Per-thread niceness: on Linux setpriority with a thread id acts on that thread alone.
#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

bool SetCurrentThreadNiceness(int niceness) {
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceness) == 0;
}

bool RaiseProcessPriority() {
    // Linux has no priority of a whole process: threads started afterwards
    // inherit the niceness of the thread that starts them.
    return SetCurrentThreadNiceness(-10);
}
