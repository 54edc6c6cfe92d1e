// Started with the C runtime's own thread call rather than std::thread: the
// MinGW thread library's threads, started and ended in quick succession as
// jobs are, now and then never run their work (seen under Wine, about once in
// some thousand threads), and the job that waited for one stayed running for ever.
#include "platform/detached_thread.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <process.h>
#include <system_error>

namespace {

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

void StartDetachedThread(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    const std::uintptr_t thread = ::_beginthreadex(nullptr, 0, RunWork, owned.get(), 0, nullptr);
    if (thread == 0) throw std::system_error(errno, std::generic_category(), "cannot start a thread");
    owned.release(); // the thread owns its work now
    ::CloseHandle(reinterpret_cast<HANDLE>(thread));
}
