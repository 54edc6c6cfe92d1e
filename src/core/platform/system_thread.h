#pragma once
// A thread of the system's own kind. On Windows the C runtime's thread call
// starts it rather than std::thread: the MinGW thread library's threads,
// started and ended in quick succession, now and then never run their work
// (seen under Wine, about once in some thousand threads), and whoever waited
// for one waited for ever. Elsewhere it is a std::thread.
#include <functional>
#include <memory>

class SystemThread {
  public:
    SystemThread() noexcept;
    // Runs `work` on a new thread; `work` must not throw (an exception that
    // leaves it ends the program, as with std::thread). Throws
    // std::system_error when the system gives no thread.
    explicit SystemThread(std::function<void()> work);
    ~SystemThread(); // ends the program when still joinable, as std::thread does
    SystemThread(SystemThread&& other) noexcept;
    SystemThread& operator=(SystemThread&& other) noexcept;
    SystemThread(const SystemThread&) = delete;
    SystemThread& operator=(const SystemThread&) = delete;

    // Whether a thread is attached (started and neither joined nor detached).
    bool Joinable() const noexcept;
    // Whether the calling thread is this one.
    bool IsCurrent() const noexcept;
    // Waits for the thread to end; not from the thread itself.
    void Join();
    // Lets the thread go: it ends when its work does.
    void Detach();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs `work` on a thread that nobody joins.
inline void StartDetachedThread(std::function<void()> work) {
    SystemThread(std::move(work)).Detach();
}
