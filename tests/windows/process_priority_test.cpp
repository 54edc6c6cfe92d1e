// "High priority" raises the priority class of the whole process on Windows,
// not one thread's level, so that the port's event thread and the jobs run in
// it; a thread's level is one of the system's own.
#include <gtest/gtest.h>

#include "platform/priority.h"

#include <windows.h>

#include <thread>

TEST(ProcessPriority, RaisesThePriorityClassOfTheWholeProcess) {
    const HANDLE self = ::GetCurrentProcess();
    const DWORD before = ::GetPriorityClass(self);
    ASSERT_TRUE(RaiseProcessPriority());
    EXPECT_EQ(::GetPriorityClass(self), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
    EXPECT_TRUE(ProcessPriorityIsHigh());
    ::SetPriorityClass(self, before);
}

TEST(ProcessPriority, ThreadLevelsAreTheSystemsOwn) {
    int highest = 0, lowest = 0;
    std::thread([&] {
        if (SetCurrentThreadPriority(ThreadPriority::Highest))
            highest = ::GetThreadPriority(::GetCurrentThread());
        if (SetCurrentThreadPriority(ThreadPriority::Lowest))
            lowest = ::GetThreadPriority(::GetCurrentThread());
    }).join();
    EXPECT_EQ(highest, THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(lowest, THREAD_PRIORITY_LOWEST);
}
