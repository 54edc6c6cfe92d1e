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
    std::mutex mutex; // guards the watch below
    int watch = -1;
    std::string fileName; // the watched entry's name in its folder
    std::thread thread;

    void Watch(const std::string& path) {
        std::lock_guard lock(mutex);
        if (watch >= 0) ::inotify_rm_watch(inotify, watch);
        watch = -1;
        std::filesystem::path p(path);
        fileName = p.filename().string();
        std::string folder = p.parent_path().string();
        if (inotify < 0 || folder.empty()) return;
        // A missing folder (a by-id link folder while the adapter is out) is
        // left to the uevents.
        watch = ::inotify_add_watch(inotify, folder.c_str(),
                                    IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ATTRIB);
    }

    bool InotifyRelevant() {
        alignas(inotify_event) char buf[4096];
        bool relevant = false;
        for (;;) {
            ssize_t n = ::read(inotify, buf, sizeof buf);
            if (n <= 0) break;
            std::lock_guard lock(mutex);
            for (ssize_t i = 0; i < n;) {
                auto* ev = reinterpret_cast<inotify_event*>(buf + i);
                if (ev->mask & IN_Q_OVERFLOW)
                    relevant = true; // events lost: re-check anyway
                else if (ev->wd == watch && ev->len > 0 && fileName == ev->name)
                    relevant = true;
                i += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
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
