// The report file through the C library's descriptors, which on Windows take a
// share mode: others may read the open file but not write it.
#include "platform/report_file.h"

#include "win32_error.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace {
// Reports the current errno, so callers must restore errno before calling.
[[noreturn]] void Fail(const char* what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path);
}
} // namespace

TReportFile::TReportFile(const std::string& path, Mode mode, bool flushEveryAppend)
    : path_(path), flushEveryAppend_(flushEveryAppend) {
    // Opens read-write and creates the file if needed. The handle is not inherited by child
    // processes. CreateEmpty truncates the file, while the other mode keeps its content.
    const int flags =
        _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT | (mode == Mode::CreateEmpty ? _O_TRUNC : 0);
    // _wsopen_s returns its error code, and storing it in errno lets Fail report it.
    errno = _wsopen_s(&fd_, Widen(path).c_str(), flags, _SH_DENYWR, _S_IREAD | _S_IWRITE);
    if (errno != 0 || fd_ < 0) {
        fd_ = -1;
        Fail("cannot open report file", path);
    }
    if (::_lseeki64(fd_, 0, SEEK_END) < 0) {
        // Saved because _close may change errno.
        const int err = errno;
        ::_close(fd_);
        errno = err;
        Fail("cannot seek in report file", path);
    }
}

TReportFile::~TReportFile() {
    if (fd_ >= 0) ::_close(fd_);
}

void TReportFile::Append(const void* bytes, std::size_t count) {
    // Seeking to the end before each write makes every Append land after the current content.
    if (::_lseeki64(fd_, 0, SEEK_END) < 0) Fail("cannot seek in report file", path_);
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        // _write takes an unsigned count, so the data goes in pieces of at most 1 GiB. Short
        // writes continue from where they stopped.
        const unsigned chunk = count > 0x40000000u ? 0x40000000u : static_cast<unsigned>(count);
        const int n = ::_write(fd_, p, chunk);
        if (n < 0) Fail("cannot write report file", path_);
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    // _commit is FlushFileBuffers on the file's handle.
    if (flushEveryAppend_ && ::_commit(fd_) != 0) Fail("cannot flush report file", path_);
}

std::int64_t TReportFile::Size() const {
    struct _stati64 st {};
    // Taken from the open descriptor, so it includes all appended bytes.
    if (::_fstati64(fd_, &st) != 0) Fail("cannot query report file", path_);
    return static_cast<std::int64_t>(st.st_size);
}
