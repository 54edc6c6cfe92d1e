// "High priority" raises the priority class of the whole process on Windows,
// not one thread's level, so that the port's event thread and the jobs run in it.
#include <gtest/gtest.h>

#include "platform/thread_priority.h"

#include <windows.h>

TEST(ProcessPriority, RaisesThePriorityClassOfTheWholeProcess) {
    const HANDLE self = ::GetCurrentProcess();
    const DWORD before = ::GetPriorityClass(self);
    ASSERT_TRUE(RaiseProcessPriority());
    EXPECT_EQ(::GetPriorityClass(self), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
    ::SetPriorityClass(self, before);
}
