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

// Closes a descriptor when the scope ends, whatever the outcome.
struct FdGuard {
    int fd;
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
};

void WriteAll(int fd, std::string_view content, const std::filesystem::path& p) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot write", p);
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
}
} // namespace

TRegistryFileLock::TRegistryFileLock(const std::filesystem::path& lockFile) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) ThrowErrno("cannot open the lock file", lockFile);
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

void ReplaceRegistryFileAtomically(const std::filesystem::path& target, std::string_view content) {
    // One temporary name per process: writers of the same file are serialised
    // by the store's lock, and a name left behind by a crash is simply reused.
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(::getpid());

    mode_t mode = 0644;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

    {
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) ThrowErrno("cannot create", temp);
        FdGuard guard{fd};
        try {
            WriteAll(fd, content, temp);
            if (::fchmod(fd, mode) != 0) ThrowErrno("cannot set the permissions of", temp);
            if (::fsync(fd) != 0) ThrowErrno("cannot flush", temp);
        } catch (...) {
            ::unlink(temp.c_str());
            throw;
        }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        ThrowErrno("cannot replace", target);
    }
    // The rename itself becomes durable only when the folder is flushed.
    auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) ThrowErrno("cannot open the folder", folder);
    FdGuard dguard{dfd};
    if (::fsync(dfd) != 0 && errno != EINVAL) ThrowErrno("cannot flush the folder", folder);
}

bool EnsureWritableFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    auto f = folder.empty() ? std::filesystem::path(".") : folder;
    std::filesystem::create_directories(f, ec);
    if (!std::filesystem::is_directory(f, ec)) return false;
    return ::access(f.c_str(), W_OK | X_OK) == 0;
}

bool IsFolderWritableOrCreatable(const std::filesystem::path& folder) {
    std::error_code ec;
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
