#include "platform/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace {

void SyncPath(const std::filesystem::path& path, int flags, const char* what) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path.string());
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int syncError = rc != 0 ? errno : 0;
    ::close(fd);  // after fsync the close has nothing left to lose
    if (syncError != 0)
        throw std::system_error(syncError, std::generic_category(), std::string("fsync ") + path.string());
}

} // namespace

void FlushFile(const std::filesystem::path& path) { SyncPath(path, O_RDONLY, "cannot open for fsync"); }

void FlushFolder(const std::filesystem::path& path) {
    SyncPath(path.empty() ? std::filesystem::path(".") : path, O_RDONLY | O_DIRECTORY, "cannot open folder for fsync");
}
