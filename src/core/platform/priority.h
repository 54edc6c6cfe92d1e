#pragma once
// How much of the processor the program and its threads ask for, in terms
// both platforms know. A refusal by the system is never an error: whatever
// was refused keeps the priority it had.

// A thread's level within its process, as Windows has them. On Linux each is
// a niceness (TimeCritical -20, Highest -10, AboveNormal -5, Normal 0,
// BelowNormal 5, Lowest 10, Idle 19), but Normal and the levels above never
// leave a thread less favoured than its process, nor the levels below more
// favoured: in a raised process a Normal thread stays raised with it.
enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

// Sets the calling thread's level. Returns whether the system allowed it.
bool SetCurrentThreadPriority(ThreadPriority priority);

// Raises the whole process to high priority: the priority class
// HIGH_PRIORITY_CLASS on Windows; on Linux the niceness of every thread of
// the process is lowered to kHighProcessNiceness, where it is higher and the
// system permits it (threads started later inherit it). A process already at
// high priority or above is left as it is. Returns whether it now runs high.
bool RaiseProcessPriority();

// Whether the process runs at high priority or above (on Linux: whether the
// calling thread's niceness is kHighProcessNiceness or lower).
bool ProcessPriorityIsHigh();

// The Linux niceness that counts as high priority.
inline constexpr int kHighProcessNiceness = -10;
