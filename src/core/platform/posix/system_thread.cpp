/*
 * Wraps std::thread behind a pointer so a SystemThread can be empty, moved and assigned; a
 * default-constructed or moved-from one holds no Impl. A running thread must be joined or detached
 * before destruction or before another is assigned over it, or the program terminates, as
 * std::thread does.
 */
#include "platform/system_thread.h"

#include <exception>
#include <system_error>
#include <thread>

struct SystemThread::Impl {
    std::thread Thread;
};

SystemThread::SystemThread() noexcept = default;

SystemThread::SystemThread(std::function<void()> work) : impl_(std::make_unique<Impl>()) {
    impl_->Thread = std::thread(std::move(work));
}

SystemThread::~SystemThread() {
    if (Joinable()) std::terminate();
}

SystemThread::SystemThread(SystemThread&& other) noexcept = default;

SystemThread& SystemThread::operator=(SystemThread&& other) noexcept {
    if (Joinable()) std::terminate();
    impl_ = std::move(other.impl_);
    return *this;
}

bool SystemThread::Joinable() const noexcept {
    return impl_ && impl_->Thread.joinable();
}

bool SystemThread::IsCurrent() const noexcept {
    // True only when called from the wrapped thread itself; false for an empty one.
    return impl_ && impl_->Thread.get_id() == std::this_thread::get_id();
}

void SystemThread::Join() {
    // An empty SystemThread throws invalid_argument; a thread already joined or detached throws
    // from std::thread.
    if (!impl_)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "cannot join this thread");
    impl_->Thread.join();
}

void SystemThread::Detach() {
    if (!impl_)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "cannot detach this thread");
    impl_->Thread.detach();
}
