/*
 * Guards a registry file with a blocking exclusive flock held for the lock object's lifetime, and
 * tells whether a folder or file can be written, using access() checks.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
[[noreturn]] void ThrowErrno(const std::string& what, const std::filesystem::path& p) {
    throw std::system_error(errno, std::generic_category(), what + " " + p.string());
}

} // namespace

TRegistryFileLock::TRegistryFileLock(const std::filesystem::path& lockFile) {
    // Read-only is enough for flock, so a lock file that another user (root
    // changing the service's settings) made first still serves.
    fd_ = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) ThrowErrno("cannot open the lock file", lockFile);
    // Waits until the lock is free and retries after signals; on any other failure errno is saved
    // around close, so the thrown error reports the flock failure.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        int saved = errno;
        ::close(fd_);
        fd_ = -1;
        errno = saved;
        ThrowErrno("cannot lock", lockFile);
    }
}

TRegistryFileLock::~TRegistryFileLock() {
    if (fd_ >= 0) ::close(fd_); // closing releases the lock
}

bool EnsureWritableFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // An empty folder means the current one; a failed create_directories is left to the
    // is_directory check, and both write and search rights are needed to add entries.
    auto f = folder.empty() ? std::filesystem::path(".") : folder;
    std::filesystem::create_directories(f, ec);
    if (!std::filesystem::is_directory(f, ec)) return false;
    return ::access(f.c_str(), W_OK | X_OK) == 0;
}

bool IsFolderWritableOrCreatable(const std::filesystem::path& folder) {
    std::error_code ec;
    // Climbs to the nearest existing ancestor: for /a/b/c with only /a present, the answer is
    // whether /a is a writable folder.
    auto f = std::filesystem::absolute(folder.empty() ? std::filesystem::path(".") : folder, ec);
    if (ec) return false;
    while (true) {
        auto status = std::filesystem::status(f, ec);
        if (std::filesystem::exists(status)) {
            return std::filesystem::is_directory(status) && ::access(f.c_str(), W_OK | X_OK) == 0;
        }
        if (!f.has_relative_path()) return false; // reached the root without finding anything
        f = f.parent_path();
    }
}

bool IsFileWritable(const std::filesystem::path& file) {
    return ::access(file.c_str(), W_OK) == 0;
}
