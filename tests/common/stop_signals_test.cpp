// The wait for a stop request, and its wake-up by the program itself.
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {
// A program that ends by itself lets the thread that waits for a stop request
// go: the wait ends with no signal's name, and the process is not stopped.
TEST(StopSignals, TheWaitingThreadIsWokenWithoutAStopRequest) {
    BlockStopSignals(); // before the waiting thread starts, as a program does
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> woken = result->get_future();
    std::thread waiter([result] { result->set_value(WaitForStopSignal()); });
    WakeStopSignalWait();
    const bool ended = woken.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) {
        waiter.detach(); // the test fails; do not hang on it
        FAIL() << "the waiting thread was not woken";
    }
    waiter.join();
    EXPECT_EQ(woken.get(), "");
}
} // namespace
