/*
 * Takes an exclusive flock without waiting and can store a short note in the lock file, which
 * ReadLockNote reads back without locking; destroying the lock object closes the descriptor and
 * frees the lock.
 */
#include "platform/exclusive_file_lock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct TExclusiveFileLock::Impl {
    int Fd = -1;
    bool Writable = false;
};

std::unique_ptr<TExclusiveFileLock> TExclusiveFileLock::TryTake(const std::filesystem::path& file) {
    // O_NOFOLLOW: a link planted in the lock's place would have the note written elsewhere.
    constexpr int kFlags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(file.c_str(), O_RDWR | kFlags, 0644);
    // A lock file of another user (root ran the archiver by hand) still locks;
    // only the note cannot be written.
    const bool writable = fd >= 0;
    // Only EACCES falls back to read-only, which leaves Writable false, so WriteNote does nothing.
    if (fd < 0 && errno == EACCES) fd = ::open(file.c_str(), O_RDONLY | kFlags, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    struct stat st {};
    // O_NONBLOCK kept the open from waiting on a FIFO; this check rejects a FIFO and any other
    // non-regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::system_error(EINVAL, std::generic_category(), file.string() + " is not a regular file");
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        // EWOULDBLOCK means another open holds the lock, and the answer is nullptr rather than an
        // exception.
        if (error == EWOULDBLOCK) return nullptr;
        throw std::system_error(error, std::generic_category(), "cannot lock " + file.string());
    }
    std::unique_ptr<TExclusiveFileLock> lock(new TExclusiveFileLock());
    lock->impl_ = std::make_unique<Impl>();
    lock->impl_->Fd = fd;
    lock->impl_->Writable = writable;
    return lock;
}

TExclusiveFileLock::~TExclusiveFileLock() {
    if (impl_ && impl_->Fd >= 0) ::close(impl_->Fd); // closing frees the lock
}

void TExclusiveFileLock::WriteNote(std::string_view note) {
    // Truncating first drops the tail of a longer earlier note; a failed write is ignored.
    if (!impl_->Writable || ::ftruncate(impl_->Fd, 0) != 0) return;
    (void)!::pwrite(impl_->Fd, note.data(), note.size(), 0);
}

std::string ReadLockNote(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    char buffer[256];
    struct stat st {};
    ssize_t n = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    // At most 256 bytes are read; a missing file or a failed read gives an empty note.
    std::string note(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!note.empty() && (note.back() == '\n' || note.back() == '\r'))
        note.pop_back();
    return note;
}
