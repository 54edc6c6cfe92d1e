#include "platform/instance_record.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct TInstanceRecord::Impl {
    int Fd = -1;
};

TInstanceRecord::TInstanceRecord() : impl_(std::make_unique<Impl>()) {}

TInstanceRecord::~TInstanceRecord() {
    if (impl_->Fd >= 0) ::close(impl_->Fd); // closing frees the lock
}

namespace {
// Tries one lock operation; false when another open of the file stands in
// the way (EWOULDBLOCK), throws on any other failure.
bool TryLock(int fd, int operation, const std::filesystem::path& file) {
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        throw std::system_error(errno, std::generic_category(), "cannot lock " + file.string());
    }
    return true;
}
} // namespace

bool TInstanceRecord::CheckPreviousInstance(std::uintptr_t, std::string_view key, int,
                                            const std::filesystem::path& lockFolder) {
    const std::filesystem::path file = InstanceLockFile(key, lockFolder);
    // Read-only is enough for flock, so a lock file that another user (root
    // running the service's command by hand) made first still serves.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    // A running instance holds the lock exclusively, so a shared lock is
    // refused at once. A shared lock that stands in the way of the exclusive
    // one belongs to a look at the record (InstanceRecordHeld) or to another
    // instance starting this very moment: both are over within an instant,
    // so the exclusive lock is tried again for a short while.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    try {
        for (;;) {
            if (!TryLock(fd, LOCK_SH, file)) {
                ::close(fd);
                return true; // another instance holds it
            }
            if (TryLock(fd, LOCK_EX, file)) break;
            if (std::chrono::steady_clock::now() >= giveUp) {
                ::close(fd);
                return true; // held shared for longer than any look takes
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (impl_->Fd >= 0) ::close(impl_->Fd);
    impl_->Fd = fd;
    return false;
}

namespace {
// Whether `folder` is a folder (not a link) of this user that others may not enter.
bool IsPrivateFolderOfThisUser(const std::filesystem::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    throw std::runtime_error("no home folder is known for this user");
}
} // namespace

std::filesystem::path DefaultInstanceFolder() {
    // A runtime folder of another user (as kept by su or sudo) never serves.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && *runtime && IsPrivateFolderOfThisUser(runtime))
        return runtime;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache && std::filesystem::path(cache).is_absolute())
        return std::filesystem::path(cache) / "brantovel";
    return HomeFolder() / ".cache" / "brantovel";
}

void EnsurePrivateFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec); // the check below tells what came of it
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        throw std::runtime_error(folder.string() + ": " + std::generic_category().message(errno));
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(folder.string() + " is not a folder");
    if (st.st_uid != ::geteuid())
        throw std::runtime_error(folder.string() + " belongs to another user (uid " +
                                 std::to_string(st.st_uid) + ")");
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), st.st_mode & 0700) != 0)
        throw std::runtime_error("cannot make " + folder.string() +
                                 " private: " + std::generic_category().message(errno));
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
