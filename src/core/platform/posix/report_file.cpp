/*
 * Keeps a report file open for appending raw bytes, each append placed at the current end and
 * optionally forced to storage. The constructor opens or creates the file without following a
 * link, truncating only in CreateEmpty mode. Failures throw std::system_error naming the path.
 */
#include "platform/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {
// errno must still hold the failing call's value here.
[[noreturn]] void Fail(const char* what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path);
}
} // namespace

TReportFile::TReportFile(const std::string& path, Mode mode, bool flushEveryAppend)
    : path_(path), flushEveryAppend_(flushEveryAppend) {
    // Never through a link: the archive holds only regular files.
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (mode == Mode::CreateEmpty ? O_TRUNC : 0);
    // Retried when a signal interrupts the open; mode 0644 applies only when the file is created.
    do {
        fd_ = ::open(path.c_str(), flags, 0644);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Fail("cannot open report file", path);
    // fd_ is closed here because a throwing constructor runs no destructor; errno is kept across
    // close so the seek error is reported.
    if (::lseek(fd_, 0, SEEK_END) < 0) {
        const int err = errno;
        ::close(fd_);
        errno = err;
        Fail("cannot seek in report file", path);
    }
}

TReportFile::~TReportFile() {
    if (fd_ >= 0) ::close(fd_);
}

void TReportFile::Append(const void* bytes, std::size_t count) {
    // Always at the end, also when someone else has grown the file meanwhile.
    if (::lseek(fd_, 0, SEEK_END) < 0) Fail("cannot seek in report file", path_);
    const auto* p = static_cast<const char*>(bytes);
    // write may take fewer bytes than asked, and the loop resumes where it stopped: 10 written of
    // 30 leaves 20.
    while (count > 0) {
        const ssize_t n = ::write(fd_, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write report file", path_);
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    // fdatasync is retried on EINTR and returns once the file's data has reached storage.
    if (!flushEveryAppend_) return;
    int rc;
    do {
        rc = ::fdatasync(fd_);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) Fail("cannot flush report file", path_);
}

// Size as the file system reports it now, including growth by other writers.
std::int64_t TReportFile::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail("cannot query report file", path_);
    return static_cast<std::int64_t>(st.st_size);
}
