#include "pty.h"

#include "common/deadline.h"
#include "platform/raw_terminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

namespace {
[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Waits for `events` on fd; returns revents, 0 on timeout.
short PollFor(int fd, short events, const Deadline& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(deadline.Remaining().count()));
        if (r > 0) return p.revents;
        if (r == 0) return 0;
        if (errno != EINTR) Fail("poll");
    }
}
} // namespace

TestPty::TestPty(bool keepSlaveOpen) {
    // Raw mode lives with the terminal, not with a descriptor: set once here it
    // holds for whoever opens the slave later.
    PseudoTerminal pty = OpenRawPseudoTerminal();
    master_ = pty.Master;
    slavePath_ = pty.SlavePath;
    int slave = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) Fail("open pty slave");
    if (keepSlaveOpen)
        keeper_ = slave;
    else
        ::close(slave);
}

TestPty::~TestPty() {
    Unplug();
}

void TestPty::Unplug() {
    if (master_ >= 0) ::close(master_);
    if (keeper_ >= 0) ::close(keeper_);
    master_ = keeper_ = -1;
}

void TestPty::Write(const Bytes& bytes, std::chrono::milliseconds timeout) {
    const Deadline end(timeout);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t r = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN) Fail("write to pty master");
        if (PollFor(master_, POLLOUT, end) == 0) throw std::runtime_error("pty master write timed out");
    }
}

void TestPty::Write(std::string_view text, std::chrono::milliseconds timeout) {
    Write(Bytes(text.begin(), text.end()), timeout);
}

TestPty::Bytes TestPty::Read(size_t count, std::chrono::milliseconds timeout) {
    const Deadline end(timeout);
    Bytes out;
    while (out.size() < count) {
        std::uint8_t buf[4096];
        ssize_t r = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
        if (r > 0) {
            out.insert(out.end(), buf, buf + r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        // EIO: no slave open right now (between a close and an open of the port).
        if (r < 0 && errno != EAGAIN && errno != EIO) Fail("read from pty master");
        if (end.Expired()) break;
        short ev = PollFor(master_, POLLIN, end);
        if (ev == 0) break;
        // POLLHUP alone: nobody has the slave open; look again shortly.
        if (!(ev & POLLIN)) PollFor(-1, 0, Deadline(std::min(end.Remaining(), std::chrono::milliseconds(5))));
    }
    return out;
}

TestPty::Bytes TestPty::ReadAvailable() {
    return Read(SIZE_MAX, std::chrono::milliseconds(0));
}

bool TestPty::WaitReadable(std::chrono::milliseconds timeout) {
    return (PollFor(master_, POLLIN, Deadline(timeout)) & POLLIN) != 0;
}

PortLink::~PortLink() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

void PortLink::PointTo(const std::string& target) {
    auto fresh = path_;
    fresh += ".new";
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(target, fresh);
    std::filesystem::rename(fresh, path_); // replaces an old link in one step
}

void PortLink::Remove() {
    std::filesystem::remove(path_);
}

bool TestPty::WaitQueuedAtSlave(std::size_t count, std::chrono::milliseconds timeout) {
    if (keeper_ < 0) return false;
    const Deadline deadline(timeout);
    for (;;) {
        int queued = 0;
        if (::ioctl(keeper_, FIONREAD, &queued) == 0 && queued >= 0 &&
            static_cast<std::size_t>(queued) >= count)
            return true;
        if (deadline.Expired()) return false;
        const auto left = deadline.Remaining();
        // Readiness of the held slave tells that bytes came; a short bound keeps
        // the loop from missing a partial arrival.
        pollfd p{keeper_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 10)));
    }
}
