/*
 * Windows side of the folder and file checks and of TRegistryFileLock. Writability is tested by
 * actually creating or opening a file, since ACLs decide access. The lock holds an exclusive lock
 * on the whole lock file for the object's lifetime.
 */
#include "platform/atomic_file.h"

#include "win32_error.h"

#include <windows.h>

namespace {
// Whether a new file may be created in the existing folder: the only sure test
// on Windows, where access rights come from ACLs and not from attribute bits.
bool CanCreateFileIn(const std::filesystem::path& folder) {
    // Process and thread ids in the name keep concurrent probes in one folder apart; CREATE_NEW
    // fails rather than touch an existing file.
    const std::filesystem::path probe =
        folder / (".brantovel-write-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                  std::to_string(::GetCurrentThreadId()));
    // Delete-on-close removes the probe as the handle closes, so nothing is left behind.
    HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}
} // namespace

TRegistryFileLock::TRegistryFileLock(const std::filesystem::path& lockFile) {
    // OPEN_ALWAYS creates a missing lock file; full sharing lets others open it too, so exclusion
    // comes only from LockFileEx.
    HANDLE h = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) ThrowLastWin32Error("cannot open the lock file " + lockFile.string());
    OVERLAPPED whole{};
    // MAXDWORD in both halves covers the whole file whatever its size; without
    // LOCKFILE_FAIL_IMMEDIATELY the call waits until another holder releases it.
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        // Taken before CloseHandle, which may overwrite the last error.
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        ThrowWin32Error(error, "cannot lock " + lockFile.string());
    }
    // Kernel handles fit in 32 bits (so that 32- and 64-bit programs can share them).
    fd_ = static_cast<int>(::HandleToLong(h));
}

TRegistryFileLock::~TRegistryFileLock() {
    if (fd_ != -1) ::CloseHandle(::LongToHandle(fd_)); // closing releases the lock
}

bool EnsureWritableFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    auto f = folder.empty() ? std::filesystem::path(".") : folder;
    // Errors are ignored: a folder that could not be made fails the is_directory test next.
    std::filesystem::create_directories(f, ec);
    if (!std::filesystem::is_directory(f, ec)) return false;
    return CanCreateFileIn(f);
}

bool IsFolderWritableOrCreatable(const std::filesystem::path& folder) {
    std::error_code ec;
    auto f = std::filesystem::absolute(folder.empty() ? std::filesystem::path(".") : folder, ec);
    if (ec) return false;
    // Walks up to the nearest existing ancestor, which must be a folder taking a new file; e.g.
    // C:\a\b\c with only C:\a existing probes C:\a.
    while (true) {
        auto status = std::filesystem::status(f, ec);
        if (std::filesystem::exists(status))
            return std::filesystem::is_directory(status) && CanCreateFileIn(f);
        // At the root nothing is left to climb to.
        if (!f.has_relative_path()) return false;
        f = f.parent_path();
    }
}

bool IsFileWritable(const std::filesystem::path& file) {
    // Opens the existing file for writing without truncating it or denying other openers, so the
    // test changes nothing.
    HANDLE h =
        ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}
