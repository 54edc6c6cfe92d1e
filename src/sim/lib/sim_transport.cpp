#include "sim_transport.h"

#include "sim_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowOs(const std::string& step, const std::string& what) {
    throw SimError(step, what, std::strerror(errno));
}

int PollMs(SimTransport::Clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SimTransport::Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

speed_t SpeedConstant(unsigned bps) {
    switch (bps) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        throw SimError("set line speed", "9600, 19200, 38400, 57600 or 115200", std::to_string(bps));
    }
}

void MakeRaw(int fd, const std::string& step) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) ThrowOs(step, "terminal attributes");
    cfmakeraw(&t);
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | HUPCL);
    t.c_cflag |= CLOCAL | CREAD | CS8;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) ThrowOs(step, "raw mode");
}

} // namespace

unsigned SpeedOfIndex(unsigned index) {
    constexpr unsigned speeds[] = {9600, 19200, 38400, 57600, 115200};
    return index < 5 ? speeds[index] : 0;
}

std::unique_ptr<SimTransport> SimTransport::OpenPty() {
    std::unique_ptr<SimTransport> t(new SimTransport);
    t->isPty_ = true;
    t->fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (t->fd_ < 0) ThrowOs("open pty", "a new pseudo terminal");
    if (grantpt(t->fd_) != 0 || unlockpt(t->fd_) != 0) ThrowOs("open pty", "an unlocked pseudo terminal");
    char name[128];
    if (ptsname_r(t->fd_, name, sizeof name) != 0) ThrowOs("open pty", "the slave's name");
    t->peerPath_ = name;
    // Raw mode is a property of the pair: set through the master, it is what
    // the archiver finds before it sets its own.
    MakeRaw(t->fd_, "open pty");
    t->slaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (t->slaveFd_ < 0) ThrowOs("open pty", "the slave side");
    return t;
}

std::unique_ptr<SimTransport> SimTransport::OpenDevice(const std::string& path, unsigned bitsPerSecond) {
    std::unique_ptr<SimTransport> t(new SimTransport);
    t->peerPath_ = path;
    t->fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (t->fd_ < 0) ThrowOs("open device " + path, "a serial device");
    MakeRaw(t->fd_, "open device " + path);
    t->SetSpeed(bitsPerSecond);
    tcflush(t->fd_, TCIOFLUSH);
    return t;
}

SimTransport::~SimTransport() {
    if (slaveFd_ >= 0) ::close(slaveFd_);
    if (fd_ >= 0) ::close(fd_);
}

void SimTransport::Write(const std::uint8_t* bytes, std::size_t count) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (count > 0) {
        ssize_t n = ::write(fd_, bytes, count);
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) ThrowOs("write", "the line to take the request");
        if (Clock::now() >= deadline)
            throw SimError("write", "the line to take the request", "no room for 2 s");
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, PollMs(deadline));
    }
}

void SimTransport::Drain() {
    if (!isPty_) tcdrain(fd_);
}

std::size_t SimTransport::ReadUntil(std::uint8_t* bytes, std::size_t count, Clock::time_point deadline) {
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(fd_, bytes + got, count - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)
            ThrowOs("read", "the archiver's reply");
        if (Clock::now() >= deadline) break;
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, PollMs(deadline));
        // A master whose slave nobody holds reports a hang-up at once; wait a
        // little instead of spinning (the simulator normally holds the slave).
        if (r > 0 && !(p.revents & POLLIN)) ::usleep(5000);
    }
    return got;
}

void SimTransport::Flush() {
    tcflush(fd_, TCIOFLUSH);
}

void SimTransport::SetSpeed(unsigned bitsPerSecond) {
    if (isPty_) return;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) ThrowOs("set line speed", "terminal attributes");
    speed_t s = SpeedConstant(bitsPerSecond);
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) ThrowOs("set line speed", std::to_string(bitsPerSecond) + " bps");
}
