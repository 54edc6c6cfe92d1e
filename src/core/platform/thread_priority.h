#pragma once
// Scheduling weight of the calling thread.

// Sets the calling thread's niceness (-20 highest .. 19 lowest). Returns
// whether the system allowed it; a refusal leaves the thread as it was.
bool SetCurrentThreadNiceness(int niceness);
