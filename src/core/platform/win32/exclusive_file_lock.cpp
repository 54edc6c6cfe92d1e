/*
 * Lets only one holder at a time own a file, and lets others read a short note that the holder
 * writes into it. TryTake opens or creates the file with full sharing and takes an exclusive lock
 * on one far-off byte, then hands the handle to Impl. The destructor closes that handle, which
 * releases the lock. WriteNote and ReadLockNote use the file's first bytes, which the lock does
 * not cover.
 */
#include "platform/exclusive_file_lock.h"

#include "win32_error.h"

#include <windows.h>

namespace {
// The locked byte lies far past any note, so that others can read the note.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
} // namespace

struct TExclusiveFileLock::Impl {
    HANDLE File = INVALID_HANDLE_VALUE;
};

// Returns nullptr when another handle already holds the byte, and throws on any other failure.
// With OffsetHigh 0x7FFFFFFF and Offset 0, the locked byte is at 0x7FFFFFFF00000000.
std::unique_ptr<TExclusiveFileLock> TExclusiveFileLock::TryTake(const std::filesystem::path& file) {
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) ThrowLastWin32Error("cannot open " + file.string());
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // The error is saved before CloseHandle, which could overwrite it.
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return nullptr;
        ThrowWin32Error(error, "cannot lock " + file.string());
    }
    std::unique_ptr<TExclusiveFileLock> lock(new TExclusiveFileLock());
    lock->impl_ = std::make_unique<Impl>();
    lock->impl_->File = h;
    return lock;
}

TExclusiveFileLock::~TExclusiveFileLock() {
    if (impl_ && impl_->File != INVALID_HANDLE_VALUE) ::CloseHandle(impl_->File); // frees the lock
}

// Empties the file, then writes the note, so each note replaces the last one. Failures are
// ignored.
void TExclusiveFileLock::WriteNote(std::string_view note) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(impl_->File, zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(impl_->File)) return;
    DWORD written = 0;
    ::WriteFile(impl_->File, note.data(), static_cast<DWORD>(note.size()), &written, nullptr);
}

// Returns at most 256 bytes with trailing CR and LF removed. It returns an empty string when the
// file cannot be opened or read.
std::string ReadLockNote(const std::filesystem::path& file) {
    HANDLE h =
        ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    char buffer[256];
    DWORD n = 0;
    if (!::ReadFile(h, buffer, sizeof buffer, &n, nullptr)) n = 0;
    ::CloseHandle(h);
    std::string note(buffer, n);
    while (!note.empty() && (note.back() == '\n' || note.back() == '\r'))
        note.pop_back();
    return note;
}
