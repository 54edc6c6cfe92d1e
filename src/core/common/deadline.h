#pragma once
// A point in time a blocking operation must not pass, on the monotonic clock
// (immune to changes of the wall clock). Every bounded wait uses one.
#include <chrono>

class Deadline {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(std::chrono::milliseconds budget) : end_(Clock::now() + budget) {}

    bool Expired() const { return Clock::now() >= end_; }
    // What is left, never negative, rounded up so that a wait does not end early.
    std::chrono::milliseconds Remaining() const {
        auto left = end_ - Clock::now();
        if (left <= Clock::duration::zero()) return std::chrono::milliseconds(0);
        return std::chrono::ceil<std::chrono::milliseconds>(left);
    }

  private:
    Clock::time_point end_;
};
