/*
 * Runs a std::function on a thread started with _beginthreadex and follows std::thread rules.
 * Destroying or overwriting a joinable object terminates the process, and Join or Detach must end
 * each thread. Impl keeps the thread's handle, which marks it joinable while not null, and its id,
 * which IsCurrent uses to refuse a self-join.
 */
#include "platform/system_thread.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <process.h>
#include <system_error>

struct SystemThread::Impl {
    HANDLE Handle = nullptr;
    unsigned Id = 0;
};

namespace {

// The thread owns the heap-allocated work and deletes it on return.
unsigned __stdcall RunWork(void* argument) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
    try {
        (*work)();
    } catch (...) {
        std::terminate(); // as a std::thread would
    }
    return 0;
}

} // namespace

SystemThread::SystemThread() noexcept = default;

SystemThread::SystemThread(std::function<void()> work) : impl_(std::make_unique<Impl>()) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    // On failure _beginthreadex returns 0 and sets errno, and the unique_ptr still owns the work,
    // so it is freed.
    const std::uintptr_t thread = ::_beginthreadex(nullptr, 0, RunWork, owned.get(), 0, &impl_->Id);
    if (thread == 0) throw std::system_error(errno, std::generic_category(), "cannot start a thread");
    // Ownership is released only after the start succeeded, because from here on RunWork deletes
    // the work.
    owned.release(); // the thread owns its work now
    impl_->Handle = reinterpret_cast<HANDLE>(thread);
}

SystemThread::~SystemThread() {
    // A thread that was never joined or detached ends the process, just as with std::thread.
    if (Joinable()) std::terminate();
}

// The moved-from object keeps a null impl_, so it is not joinable and its destructor does nothing.
SystemThread::SystemThread(SystemThread&& other) noexcept = default;

SystemThread& SystemThread::operator=(SystemThread&& other) noexcept {
    if (Joinable()) std::terminate();
    impl_ = std::move(other.impl_);
    return *this;
}

bool SystemThread::Joinable() const noexcept {
    return impl_ && impl_->Handle != nullptr;
}

bool SystemThread::IsCurrent() const noexcept {
    return Joinable() && impl_->Id == ::GetCurrentThreadId();
}

void SystemThread::Join() {
    // Joining itself would wait forever, so it throws invalid_argument like a default or already
    // joined object.
    if (!Joinable() || IsCurrent())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "cannot join this thread");
    if (::WaitForSingleObject(impl_->Handle, INFINITE) != WAIT_OBJECT_0)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "cannot wait for a thread");
    ::CloseHandle(impl_->Handle);
    // A null handle marks the object as no longer joinable, so it can be destroyed.
    impl_->Handle = nullptr;
}

void SystemThread::Detach() {
    if (!Joinable())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "cannot detach this thread");
    ::CloseHandle(impl_->Handle);
    // Closing the handle does not stop the thread; it runs on, still owning its work.
    impl_->Handle = nullptr;
}
