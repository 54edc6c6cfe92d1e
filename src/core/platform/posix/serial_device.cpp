// The serial device over termios.
#include "platform/serial_device.h"

#include "common/deadline.h"
#include "platform/posix/termios_raw.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Waits until fd can take more output, the deadline passes (false) or the
// port is being closed: closing aborts a pending write, which then fails.
bool WaitWritable(int fd, int stopFd, const Deadline& deadline) {
    for (;;) {
        pollfd p[2] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        int ms = static_cast<int>(deadline.Remaining().count());
        int r = ::poll(p, 2, ms);
        if (r > 0 && (p[1].revents & POLLIN)) throw SerialDeviceError(SerialOp::Write, ECANCELED);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) throw SerialDeviceError(SerialOp::Write, errno);
    }
}

} // namespace

SerialDeviceError::SerialDeviceError(SerialOp op, int osError)
    : std::runtime_error(std::string("serial ") + SerialOpName(op) + ": " + std::strerror(osError)), Op(op),
      OsError(osError) {}

std::unique_ptr<SerialDevice> SerialDevice::OpenExclusive(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw SerialDeviceError(SerialOp::Open, errno);
    auto fail = [fd](int err) {
        ::close(fd);
        throw SerialDeviceError(SerialOp::Open, err);
    };
    // flock holds against every other open file description, root's too;
    // TIOCEXCL additionally keeps out programs that do not flock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) fail(errno == EWOULDBLOCK ? EBUSY : errno);
    if (::ioctl(fd, TIOCEXCL) != 0) fail(errno); // ENOTTY: not a terminal device
    int stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) {
        int err = errno;
        ::ioctl(fd, TIOCNXCL);
        fail(err);
    }
    return std::unique_ptr<SerialDevice>(new SerialDevice(fd, stopFd));
}

SerialDevice::SerialDevice(int fd, int stopFd) : fd_(fd), stopFd_(stopFd) {}

SerialDevice::~SerialDevice() {
    ::ioctl(fd_, TIOCNXCL); // fails harmlessly when the device already went away
    ::close(fd_);           // also releases the flock
    ::close(stopFd_);
}

bool SerialDevice::ApplyLineSettings(int baud) {
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return false;
    SetRawLine(t);
    speed_t speed{};
    bool speedKnown = SpeedConstant(baud, speed);
    if (speedKnown) {
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
    }
    bool applied = ::tcsetattr(fd_, TCSANOW, &t) == 0;
    // Hold DTR and RTS inactive. A device without modem lines (a pty) answers
    // ENOTTY, which is as good as done.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIC, &lines);
    return applied && speedKnown;
}

int SerialDevice::InputCount() {
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) {
        int err = errno;
        if (err == EIO) MarkHungUp();
        throw SerialDeviceError(SerialOp::InputCount, err);
    }
    std::lock_guard lock(heldMutex_);
    return n + (held_ ? 1 : 0);
}

int SerialDevice::ReadAvailable(void* buffer, int count) {
    if (count <= 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    int got = 0;
    {
        std::lock_guard lock(heldMutex_);
        if (held_) {
            out[got++] = *held_;
            held_.reset();
        }
    }
    while (got < count) {
        ssize_t r = ::read(fd_, out + got, static_cast<size_t>(count - got));
        if (r > 0) {
            got += static_cast<int>(r);
            continue;
        }
        if (r == 0) { // end of file on a terminal: it hung up
            MarkHungUp();
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        int err = errno;
        if (err == EIO) MarkHungUp();
        if (got > 0) break; // hand over what was read; the error shows again next time
        throw SerialDeviceError(SerialOp::Read, err);
    }
    return got;
}

int SerialDevice::Write(const void* buffer, int count) {
    if (count <= 0) return 0;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    Deadline deadline(std::chrono::milliseconds(100LL * count + 1000));
    int done = 0;
    while (done < count) {
        ssize_t r = ::write(fd_, in + done, static_cast<size_t>(count - done));
        if (r > 0) {
            done += static_cast<int>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            int err = errno;
            if (err == EIO) MarkHungUp();
            throw SerialDeviceError(SerialOp::Write, err);
        }
        if (deadline.Expired() || !WaitWritable(fd_, stopFd_, deadline)) break; // timed out
        // POLLOUT, POLLERR or POLLHUP: the next write tells which.
    }
    return done;
}

void SerialDevice::Purge(bool input, bool output) {
    int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : output ? TCOFLUSH : -1;
    if (which < 0) return;
    if (::tcflush(fd_, which) != 0) throw SerialDeviceError(SerialOp::Purge, errno);
    if (input) {
        std::lock_guard lock(heldMutex_);
        held_.reset();
    }
}

SerialWait SerialDevice::WaitEvent(bool bytes) {
    if (bytes) {
        std::lock_guard lock(heldMutex_);
        if (held_) return SerialWait::Readable;
    }
    for (;;) {
        pollfd p[2] = {{stopFd_, POLLIN, 0}, {fd_, static_cast<short>(bytes ? POLLIN : 0), 0}};
        int r = ::poll(p, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return SerialWait::HungUp; // the device can no longer be waited on
        }
        if (p[0].revents & POLLIN) return SerialWait::Stopped;
        // A pty slave whose master closed reports POLLIN|POLLERR|POLLHUP and
        // reads end of file: the hang-up wins over the bytes it still shows.
        if (p[1].revents & (POLLHUP | POLLERR | POLLNVAL)) return SerialWait::HungUp;
        if (p[1].revents & POLLIN) return SerialWait::Readable;
    }
}

void SerialDevice::RequestStop() {
    std::uint64_t one = 1;
    // eventfd writes of 8 bytes succeed unless the counter would overflow.
    [[maybe_unused]] ssize_t r = ::write(stopFd_, &one, sizeof one);
}

bool SerialDevice::HungUp() const {
    std::lock_guard lock(heldMutex_);
    return hungUp_;
}

void SerialDevice::MarkHungUp() {
    std::lock_guard lock(heldMutex_);
    hungUp_ = true;
}

bool SerialDevice::ProbeHangup() {
    std::uint8_t byte = 0;
    for (;;) {
        ssize_t r = ::read(fd_, &byte, 1);
        if (r == 1) {
            std::lock_guard lock(heldMutex_);
            held_ = byte;
            return false;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        MarkHungUp();
        return true;
    }
}
