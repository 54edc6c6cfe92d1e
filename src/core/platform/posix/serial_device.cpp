// The serial device over termios.
#include "platform/serial_device.h"

#include "common/deadline.h"
#include "platform/posix/termios_raw.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <mutex>
#include <optional>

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

struct SerialDevice::State {
    int Fd = -1;
    bool Exclusive = false; // TIOCEXCL set by this program, to be cleared again
    int StopFd = -1;
    mutable std::mutex HeldMutex;     // guards Held and HungUp
    std::optional<std::uint8_t> Held; // a byte taken by ProbeHangup
    bool HungUp = false;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        // Another holder's TIOCEXCL (a device that root could open all the
        // same) is never cleared: only the flag this program set.
        if (Exclusive) ::ioctl(Fd, TIOCNXCL); // fails harmlessly when the device already went away
        if (Fd >= 0) ::close(Fd);             // also releases the flock
        if (StopFd >= 0) ::close(StopFd);
    }

    void MarkHungUp() {
        std::lock_guard lock(HeldMutex);
        HungUp = true;
    }
};

SerialDeviceError::SerialDeviceError(SerialOp op, int osError)
    : std::runtime_error(std::string("serial ") + SerialOpName(op) + ": " + std::strerror(osError)), Op(op),
      OsError(osError) {}

std::unique_ptr<SerialDevice> SerialDevice::OpenExclusive(const std::string& path) {
    auto state = std::make_unique<State>(); // closes what is open when a step fails
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw SerialDeviceError(SerialOp::Open, errno);
    state->Fd = fd;
    // flock holds against every other open file description, root's too;
    // TIOCEXCL additionally keeps out programs that do not flock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        throw SerialDeviceError(SerialOp::Open, errno == EWOULDBLOCK ? EBUSY : errno);
    if (::ioctl(fd, TIOCEXCL) != 0) throw SerialDeviceError(SerialOp::Open, errno); // ENOTTY: not a terminal
    state->Exclusive = true;
    state->StopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->StopFd < 0) throw SerialDeviceError(SerialOp::Open, errno);
    return std::unique_ptr<SerialDevice>(new SerialDevice(std::move(state)));
}

SerialDevice::SerialDevice(std::unique_ptr<State> state) : state_(std::move(state)) {}

SerialDevice::~SerialDevice() = default;

bool SerialDevice::ApplyLineSettings(int baud) {
    termios t{};
    if (::tcgetattr(state_->Fd, &t) != 0) return false;
    SetRawLine(t);
    speed_t speed{};
    bool speedKnown = SpeedConstant(baud, speed);
    if (speedKnown) {
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
    }
    bool applied = ::tcsetattr(state_->Fd, TCSANOW, &t) == 0;
    // Hold DTR and RTS inactive. A device without modem lines (a pty) answers
    // ENOTTY, which is as good as done.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(state_->Fd, TIOCMBIC, &lines);
    return applied && speedKnown;
}

int SerialDevice::InputCount() {
    int n = 0;
    if (::ioctl(state_->Fd, FIONREAD, &n) != 0) {
        int err = errno;
        if (err == EIO) state_->MarkHungUp();
        throw SerialDeviceError(SerialOp::InputCount, err);
    }
    std::lock_guard lock(state_->HeldMutex);
    return n + (state_->Held ? 1 : 0);
}

int SerialDevice::ReadAvailable(void* buffer, int count) {
    if (count <= 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    int got = 0;
    {
        std::lock_guard lock(state_->HeldMutex);
        if (state_->Held) {
            out[got++] = *state_->Held;
            state_->Held.reset();
        }
    }
    while (got < count) {
        ssize_t r = ::read(state_->Fd, out + got, static_cast<size_t>(count - got));
        if (r > 0) {
            got += static_cast<int>(r);
            continue;
        }
        if (r == 0) { // end of file on a terminal: it hung up
            state_->MarkHungUp();
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        int err = errno;
        if (err == EIO) state_->MarkHungUp();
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
        ssize_t r = ::write(state_->Fd, in + done, static_cast<size_t>(count - done));
        if (r > 0) {
            done += static_cast<int>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            int err = errno;
            if (err == EIO) state_->MarkHungUp();
            throw SerialDeviceError(SerialOp::Write, err);
        }
        if (deadline.Expired() || !WaitWritable(state_->Fd, state_->StopFd, deadline)) break; // timed out
        // POLLOUT, POLLERR or POLLHUP: the next write tells which.
    }
    return done;
}

void SerialDevice::Purge(bool input, bool output) {
    int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : output ? TCOFLUSH : -1;
    if (which < 0) return;
    if (::tcflush(state_->Fd, which) != 0) throw SerialDeviceError(SerialOp::Purge, errno);
    if (input) {
        std::lock_guard lock(state_->HeldMutex);
        state_->Held.reset();
    }
}

SerialWait SerialDevice::WaitEvent(bool bytes) {
    if (bytes) {
        std::lock_guard lock(state_->HeldMutex);
        if (state_->Held) return SerialWait::Readable;
    }
    for (;;) {
        pollfd p[2] = {{state_->StopFd, POLLIN, 0}, {state_->Fd, static_cast<short>(bytes ? POLLIN : 0), 0}};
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
    [[maybe_unused]] ssize_t r = ::write(state_->StopFd, &one, sizeof one);
}

bool SerialDevice::HungUp() const {
    std::lock_guard lock(state_->HeldMutex);
    return state_->HungUp;
}

bool SerialDevice::ProbeHangup() {
    std::uint8_t byte = 0;
    for (;;) {
        ssize_t r = ::read(state_->Fd, &byte, 1);
        if (r == 1) {
            std::lock_guard lock(state_->HeldMutex);
            state_->Held = byte;
            return false;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        state_->MarkHungUp();
        return true;
    }
}
