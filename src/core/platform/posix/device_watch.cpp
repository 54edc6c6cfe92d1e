// Device changes from the kernel's uevents (netlink) and from inotify on the
// folder of the watched port path; one thread sleeps in poll() on both and on
// an eventfd that stops it.
#include "platform/device_watch.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <linux/netlink.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A socket on the kernel's uevent broadcast, or -1 where there is none (a
// container without the netlink family): the other sources still work.
int OpenUeventSocket() {
    int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) return -1;
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_pid = 0;    // let the kernel choose
    addr.nl_groups = 1; // the kernel's own broadcast group
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A uevent is "ACTION@DEVPATH" followed by NUL-separated KEY=VALUE fields.
bool IsTtyUevent(const char* data, size_t size) {
    static constexpr char key[] = "SUBSYSTEM=tty";
    for (size_t i = 0; i < size;) {
        size_t len = ::strnlen(data + i, size - i);
        if (len == sizeof key - 1 && std::memcmp(data + i, key, len) == 0) return true;
        i += len + 1;
    }
    return false;
}

} // namespace

struct DeviceWatch::Impl {
    std::function<void()> onChange;
    int uevent = -1;
    int inotify = -1;
    int stop = -1;
    std::mutex mutex;             // guards the watch below
    std::filesystem::path target; // the watched port path
    // The watched folder: the port path's own folder, or, while that is missing
    // (a by-id link folder goes with the last adapter), the nearest folder
    // above it that exists. `nextName` is the entry in it on the way to the port.
    int watch = -1;
    std::filesystem::path folder;
    std::string nextName;
    std::thread thread;

    void Watch(const std::string& path) {
        std::lock_guard lock(mutex);
        target = path;
        Rewatch();
    }

    // Watches the nearest existing folder on the way to the port path, moving
    // down as long as the next folder exists (it may have appeared before the
    // watch was in place). Call with the mutex held.
    void Rewatch() {
        if (watch >= 0) ::inotify_rm_watch(inotify, watch);
        watch = -1;
        folder.clear();
        nextName.clear();
        const std::filesystem::path parent = target.parent_path();
        if (inotify < 0 || parent.empty() || target.filename().empty()) return;
        std::vector<std::filesystem::path> way; // the port's folder and every folder above it
        for (auto p = parent; !p.empty(); p = p.parent_path()) {
            way.push_back(p);
            if (p == p.parent_path()) break;
        }
        // Bounded: a folder that keeps coming and going cannot hold the thread here.
        std::size_t i = 0;
        for (int steps = 0; i < way.size() && steps < 64; ++steps) {
            std::error_code ec;
            if (!std::filesystem::is_directory(way[i], ec)) {
                ++i;
                continue;
            }
            const int wd = ::inotify_add_watch(inotify, way[i].c_str(),
                                               IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
            if (wd < 0) {
                ++i; // not watchable: the folder above serves
                continue;
            }
            // The next folder down may have come before the watch was in place.
            if (i > 0 && std::filesystem::is_directory(way[i - 1], ec) && steps + 1 < 64) {
                ::inotify_rm_watch(inotify, wd);
                --i;
                continue;
            }
            watch = wd;
            folder = way[i];
            nextName = i == 0 ? target.filename().string() : way[i - 1].filename().string();
            return;
        }
    }

    bool InotifyRelevant() {
        alignas(inotify_event) char buf[4096];
        bool relevant = false;
        for (;;) {
            ssize_t n = ::read(inotify, buf, sizeof buf);
            if (n <= 0) break;
            std::lock_guard lock(mutex);
            bool rewatch = false;
            for (ssize_t i = 0; i < n;) {
                auto* ev = reinterpret_cast<inotify_event*>(buf + i);
                i += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                if (ev->mask & IN_Q_OVERFLOW) {
                    relevant = rewatch = true; // events lost: look again
                    continue;
                }
                if (ev->wd != watch) continue; // a watch given up before
                if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                    // The watched folder went (and the port with it): watch the one above.
                    relevant = rewatch = true;
                } else if (ev->len > 0 && nextName == ev->name) {
                    if (folder == target.parent_path())
                        relevant = true;
                    else
                        rewatch = true; // a folder on the way came or went
                }
            }
            if (rewatch) {
                const std::filesystem::path before = folder;
                Rewatch();
                // Moving down to the port's folder may find the port already there.
                if (folder != before && folder == target.parent_path()) relevant = true;
            }
        }
        return relevant;
    }

    bool UeventRelevant() {
        char buf[8192];
        bool relevant = false;
        for (;;) {
            ssize_t n = ::recv(uevent, buf, sizeof buf, 0);
            if (n <= 0) break;
            if (IsTtyUevent(buf, static_cast<size_t>(n))) relevant = true;
        }
        return relevant;
    }

    void Run() {
        for (;;) {
            pollfd p[3] = {{stop, POLLIN, 0}, {inotify, POLLIN, 0}, {uevent, POLLIN, 0}};
            int r = ::poll(p, 3, -1); // negative descriptors are skipped
            if (r < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (p[0].revents) return;
            bool changed = false;
            if (p[1].revents & POLLIN) changed |= InotifyRelevant();
            if (p[2].revents & POLLIN) changed |= UeventRelevant();
            if (changed) onChange();
        }
    }
};

DeviceWatch::DeviceWatch(std::function<void()> onChange, std::string watchedPath)
    : impl_(std::make_unique<Impl>()) {
    impl_->onChange = std::move(onChange);
    impl_->uevent = OpenUeventSocket();
    impl_->inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    impl_->stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl_->stop < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    impl_->Watch(watchedPath);
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

DeviceWatch::~DeviceWatch() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(impl_->stop, &one, sizeof one);
    impl_->thread.join();
    for (int fd : {impl_->uevent, impl_->inotify, impl_->stop})
        if (fd >= 0) ::close(fd);
}

void DeviceWatch::SetWatchedPath(const std::string& path) {
    impl_->Watch(path);
}
