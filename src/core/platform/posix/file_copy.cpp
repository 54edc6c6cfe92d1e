#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace {
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, so that an error of the close (a delayed write error on
    // some file systems) is seen.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

[[noreturn]] void Fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The plain way, for file systems and files the kernel cannot copy in place.
std::uint64_t CopyByReading(int in, int out, const std::string& from) {
    std::vector<char> buffer(256 * 1024);
    std::uint64_t copied = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail("cannot read " + from);
        if (got == 0) return copied;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) Fail("cannot write the copy of " + from);
            done += put;
        }
        copied += static_cast<std::uint64_t>(got);
    }
}
} // namespace

std::uint64_t CopyRegularFile(const std::string& from, const std::string& to) {
    // Never through a link, and a FIFO must not make the open wait for a writer.
    Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) Fail("cannot open " + from);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) Fail("cannot read the size of " + from);
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        Fail(from + " is not a regular file");
    }
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 07777));
    if (out.get() < 0) Fail("cannot create " + to);

    // In place, the size the file had when it was opened (no extra call to
    // learn that the end is reached: what the archive copies does not grow);
    // files that report no size (such as some /proc files) are read to their end.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t copied = 0;
    bool inPlace = size > 0;
    while (inPlace && copied < size) {
        const ssize_t n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, size - copied, 0);
        if (n > 0) {
            copied += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                            errno == EBADF || errno == EPERM)) {
            inPlace = false; // the kernel cannot do it here: copy by reading
            break;
        }
        Fail("cannot copy " + from);
    }
    if (!inPlace) copied += CopyByReading(in.get(), out.get(), from);
    if (out.close() != 0) Fail("cannot write the copy of " + from);
    return copied;
}
