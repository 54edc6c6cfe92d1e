#include "platform/no_link_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/openat2.h>
#endif

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

[[noreturn]] void Refuse(int error, const fs::path& path, const char* why) {
    throw std::system_error(error, std::generic_category(), path.string() + ": " + why);
}

// The parts of `path` below `root`; throws EXDEV when it is not below it.
std::vector<std::string> PartsBelow(const fs::path& root, const fs::path& path) {
    const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    std::vector<std::string> parts;
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        if (name == "..") Refuse(EXDEV, path, "not inside the archive folder");
        parts.push_back(name);
    }
    // Empty when the paths cannot be related (one relative, one absolute).
    if (relative.empty()) Refuse(EXDEV, path, "not inside the archive folder");
    return parts; // none: the archive folder itself
}

#ifdef __linux__
// The folder `relative` below `rootFd` in one step that refuses every link;
// -1 with errno set when that fails (ENOSYS: the kernel cannot).
int OpenFolderBeneath(int rootFd, const std::string& relative) {
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
}
#endif
} // namespace

void RequireNoLinkBelow(const fs::path& root, const fs::path& path) {
    const std::vector<std::string> parts = PartsBelow(root, path);
    Fd folder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) Refuse(errno, root, "cannot open the archive folder");

    std::size_t walked = 0;
#ifdef __linux__
    // The folders above the last part in one step, when they all exist.
    if (parts.size() > 1) {
        std::string above;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            above += (i ? "/" : "") + parts[i];
        const int fd = OpenFolderBeneath(folder.get(), above);
        if (fd >= 0) {
            folder.reset(fd);
            walked = parts.size() - 1;
        } else if (errno == ELOOP || errno == EXDEV) {
            Refuse(errno, path, "leads through a symbolic link");
        }
        // Otherwise (a part missing, an older kernel) part by part below.
    }
#endif
    for (std::size_t i = walked; i < parts.size(); ++i) {
        struct stat info {};
        if (::fstatat(folder.get(), parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return; // the rest is still to be created
            Refuse(errno, path, "cannot be looked at");
        }
        if (S_ISLNK(info.st_mode)) Refuse(ELOOP, path, "leads through a symbolic link");
        const bool last = i + 1 == parts.size();
        if (last) {
            if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
                Refuse(EINVAL, path, "is neither a regular file nor a folder");
            return;
        }
        if (!S_ISDIR(info.st_mode)) Refuse(ENOTDIR, path, "a part of it is not a folder");
        const int next =
            ::openat(folder.get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) Refuse(errno, path, "leads through a symbolic link");
        folder.reset(next);
    }
}
