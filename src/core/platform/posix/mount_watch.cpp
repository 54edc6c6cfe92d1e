// Mount changes from the mount table: a descriptor open on
// /proc/self/mountinfo reports POLLPRI (with POLLERR) once for every change
// of the table since it last reported; one thread sleeps in poll() on it and
// on an eventfd that stops it.
#include "platform/mount_watch.h"

#include "platform/system_thread.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

struct MountWatch::Impl {
    std::function<void()> onChange;
    int table = -1;
    int stop = -1;
    SystemThread thread;

    void Run() {
        for (;;) {
            pollfd p[2] = {{stop, POLLIN, 0}, {table, POLLPRI, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (p[0].revents) return;
            if (p[1].revents & POLLPRI) onChange();
            // POLLERR comes with every change; without POLLPRI it would mean a
            // table that cannot report any more: stop rather than spin.
            else if (p[1].revents & (POLLERR | POLLNVAL))
                return;
        }
    }

    ~Impl() {
        for (int fd : {table, stop})
            if (fd >= 0) ::close(fd);
    }
};

MountWatch::MountWatch(std::function<void()> onChange) : impl_(std::make_unique<Impl>()) {
    impl_->onChange = std::move(onChange);
    impl_->table = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (impl_->table < 0) throw std::system_error(errno, std::generic_category(), "/proc/self/mountinfo");
    impl_->stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl_->stop < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    impl_->thread = SystemThread([impl = impl_.get()] { impl->Run(); });
}

MountWatch::~MountWatch() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(impl_->stop, &one, sizeof one);
    impl_->thread.Join();
}
