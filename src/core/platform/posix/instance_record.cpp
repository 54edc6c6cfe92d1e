#include "platform/instance_record.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

struct TInstanceRecord::Impl {
    int Fd = -1;
};

TInstanceRecord::TInstanceRecord() : impl_(std::make_unique<Impl>()) {}

TInstanceRecord::~TInstanceRecord() {
    if (impl_->Fd >= 0) ::close(impl_->Fd); // closing frees the lock
}

bool TInstanceRecord::CheckPreviousInstance(std::uintptr_t, std::string_view key, int,
                                            const std::filesystem::path& lockFolder) {
    const std::filesystem::path file = InstanceLockFile(key, lockFolder);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return true; // another instance holds it
        throw std::system_error(error, std::generic_category(), "cannot lock " + file.string());
    }
    if (impl_->Fd >= 0) ::close(impl_->Fd);
    impl_->Fd = fd;
    return false;
}

std::filesystem::path DefaultInstanceFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
    return std::filesystem::temp_directory_path() / ("brantovel-" + std::to_string(::getuid()));
}

bool InstanceRecordHeld(std::string_view key, const std::filesystem::path& lockFolder) {
    const std::filesystem::path file = InstanceLockFile(key, lockFolder);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    }
    // A shared lock is refused only while an instance holds its exclusive one;
    // taken, it is freed at once by the close.
    while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return true;
        throw std::system_error(error, std::generic_category(), "cannot lock " + file.string());
    }
    ::close(fd);
    return false;
}
