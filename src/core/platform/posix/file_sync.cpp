#include "platform/file_sync.h"

#include "platform/atomic_write_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace {

void SyncPath(const std::filesystem::path& path, int flags, const char* what) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path.string());
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int syncError = rc != 0 ? errno : 0;
    ::close(fd); // after fsync the close has nothing left to lose
    if (syncError != 0)
        throw std::system_error(syncError, std::generic_category(), std::string("fsync ") + path.string());
}

[[noreturn]] void ThrowErrno(const std::string& what, const std::filesystem::path& p) {
    throw std::system_error(errno, std::generic_category(), what + " " + p.string());
}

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

void ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content) {
    mode_t mode = 0644;
    struct stat st {};
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed) mode = st.st_mode & 07777;

    const std::filesystem::path temp = AtomicWriteTemporaryName(target);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) ThrowErrno("cannot create", temp);
    try {
        WriteAll(fd, content, temp);
        // The file keeps its owner too when root rewrites it (the service's
        // settings changed with sudo), so that its user may still save them.
        // Only root may give a file away; anyone else keeps what it can.
        if (existed && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
            (void)!::fchown(fd, st.st_uid, st.st_gid);
        if (::fchmod(fd, mode) != 0) ThrowErrno("cannot set the permissions of", temp);
        if (::fsync(fd) != 0) ThrowErrno("cannot flush", temp);
        if (::close(fd) != 0) {
            fd = -1;
            ThrowErrno("cannot close", temp);
        }
        fd = -1;
        if (::rename(temp.c_str(), target.c_str()) != 0) ThrowErrno("cannot replace", target);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    // The rename itself becomes lasting only when the folder is flushed.
    FlushFolder(target.parent_path());
}

void FlushFile(const std::filesystem::path& path) {
    SyncPath(path, O_RDONLY, "cannot open for fsync");
}

void FlushFolder(const std::filesystem::path& path) {
    SyncPath(path.empty() ? std::filesystem::path(".") : path, O_RDONLY | O_DIRECTORY,
             "cannot open folder for fsync");
}
