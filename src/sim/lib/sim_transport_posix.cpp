// The simulator's line on POSIX systems: a pty master or a tty device.
#include "sim_transport.h"

#include "common/deadline.h"
#include "platform/raw_terminal.h"
#include "sim_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowOs(const std::string& step, const std::string& what) {
    throw SimError(step, what, std::strerror(errno));
}

int PollMs(const Deadline& deadline) {
    return static_cast<int>(deadline.Remaining().count());
}

// Runs a terminal setting from the platform layer, reporting its failure as
// the simulator's error of `step`.
template <class Setting>
void OnTerminal(const std::string& step, const std::string& what, Setting&& setting) {
    try {
        setting();
    } catch (const std::system_error& e) {
        throw SimError(step, what, e.code().message());
    } catch (const std::invalid_argument& e) {
        throw SimError(step, what, e.what());
    }
}

} // namespace

struct SimTransport::Os {
    int Fd = -1;
    int SlaveFd = -1; // pty only: keeps the slave side alive
    ~Os() {
        if (SlaveFd >= 0) ::close(SlaveFd);
        if (Fd >= 0) ::close(Fd);
    }
};

SimTransport::SimTransport() : os_(std::make_unique<Os>()) {}

SimTransport::~SimTransport() = default;

bool SimTransport::HasPty() {
    return true;
}

std::unique_ptr<SimTransport> SimTransport::OpenPty() {
    std::unique_ptr<SimTransport> t(new SimTransport);
    t->isPty_ = true;
    PseudoTerminal pty;
    // Raw mode is a property of the pair: it is what the archiver finds before
    // it sets its own.
    OnTerminal("open pty", "a new pseudo terminal in raw mode", [&] { pty = OpenRawPseudoTerminal(); });
    t->os_->Fd = pty.Master;
    t->peerPath_ = pty.SlavePath;
    t->os_->SlaveFd = ::open(t->peerPath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (t->os_->SlaveFd < 0) ThrowOs("open pty", "the slave side");
    return t;
}

std::unique_ptr<SimTransport> SimTransport::OpenDevice(const std::string& path, unsigned bitsPerSecond) {
    std::unique_ptr<SimTransport> t(new SimTransport);
    t->peerPath_ = path;
    t->os_->Fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (t->os_->Fd < 0) ThrowOs("open device " + path, "a serial device");
    OnTerminal("open device " + path, "raw mode", [&] { MakeRawTerminal(t->os_->Fd); });
    t->SetSpeed(bitsPerSecond);
    FlushTerminal(t->os_->Fd);
    return t;
}

void SimTransport::Write(const std::uint8_t* bytes, std::size_t count) {
    const Deadline deadline(std::chrono::seconds(2));
    while (count > 0) {
        ssize_t n = ::write(os_->Fd, bytes, count);
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) ThrowOs("write", "the line to take the request");
        if (deadline.Expired()) throw SimError("write", "the line to take the request", "no room for 2 s");
        pollfd p{os_->Fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(deadline.Remaining().count()));
    }
}

void SimTransport::Drain() {
    if (!isPty_) DrainTerminal(os_->Fd);
}

std::size_t SimTransport::ReadUntil(std::uint8_t* bytes, std::size_t count, const Deadline& deadline) {
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(os_->Fd, bytes + got, count - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)
            ThrowOs("read", "the archiver's reply");
        if (deadline.Expired()) break;
        pollfd p{os_->Fd, POLLIN, 0};
        int r = ::poll(&p, 1, PollMs(deadline));
        // A master whose slave nobody holds reports a hang-up at once; wait a
        // little instead of spinning (the simulator normally holds the slave).
        if (r > 0 && !(p.revents & POLLIN)) ::usleep(5000);
    }
    return got;
}

void SimTransport::Flush() {
    FlushTerminal(os_->Fd);
}

void SimTransport::SetSpeed(unsigned bitsPerSecond) {
    if (isPty_) return;
    OnTerminal("set line speed", std::to_string(bitsPerSecond) + " bps",
               [&] { SetTerminalSpeed(os_->Fd, static_cast<int>(bitsPerSecond)); });
}
