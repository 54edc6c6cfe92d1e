#pragma once
// Scheduling weight of the calling thread and of the process.

// Sets the calling thread's niceness (-20 highest .. 19 lowest). Returns
// whether the system allowed it; a refusal leaves the thread as it was.
bool SetCurrentThreadNiceness(int niceness);

// Raises the whole process to high priority, where the system allows it: on
// Windows its priority class (HIGH_PRIORITY_CLASS); on Linux the calling
// thread's niceness (-10), which the threads it starts later inherit. Returns
// whether the system allowed it; a refusal leaves the process as it was.
bool RaiseProcessPriority();
