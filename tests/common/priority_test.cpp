// The portable priority calls: a refusal by the system is no failure, and a
// raise that the system allowed reaches every thread of the process.
#include "platform/priority.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

TEST(Priority, RaisingTheProcessReachesItsThreadsOrLeavesItAsItWas) {
    const bool highBefore = ProcessPriorityIsHigh();
    // A thread that already runs when the process is raised.
    std::promise<void> raisedNow;
    std::promise<bool> threadHigh;
    std::future<bool> threadSaw = threadHigh.get_future();
    std::thread running([&, go = raisedNow.get_future()] {
        go.wait();
        threadHigh.set_value(ProcessPriorityIsHigh());
    });
    const bool raised = RaiseProcessPriority();
    raisedNow.set_value();
    const bool runningHigh = threadSaw.get();
    running.join();

    // Without the right to raise it (an ordinary Linux user) nothing changes;
    // with it (Windows, root) the whole process runs high from now on.
    EXPECT_EQ(ProcessPriorityIsHigh(), raised || highBefore);
    if (raised) {
        EXPECT_TRUE(runningHigh);
    }
    EXPECT_EQ(RaiseProcessPriority(), raised || highBefore) << "a second raise changes nothing";
}

TEST(Priority, AThreadMayAlwaysLowerItself) {
    // Lowering needs no right anywhere; done on a thread of its own, so that
    // the rest of the test program keeps its priority.
    bool lowest = false, idle = false;
    std::thread([&] {
        lowest = SetCurrentThreadPriority(ThreadPriority::Lowest);
        idle = SetCurrentThreadPriority(ThreadPriority::Idle);
    }).join();
    EXPECT_TRUE(lowest);
    EXPECT_TRUE(idle);
}

} // namespace
