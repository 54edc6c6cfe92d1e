/*
 * Puts terminal descriptors into raw 8-bit mode, sets line speeds from a whole number of bits per
 * second, flushes or drains them, and opens a pseudo terminal whose master is made raw. SetRawLine
 * and SpeedConstant are also used by the serial device code. Every failing termios call throws
 * std::system_error carrying errno.
 */
#include "platform/raw_terminal.h"

#include "platform/posix/termios_raw.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {
// Must run right after the failing call, before anything else can change errno.
[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}
} // namespace

void SetRawLine(termios& t) {
    ::cfmakeraw(&t);
    // Beyond cfmakeraw: no hardware flow control, no hang-up on close, one stop bit; CLOCAL
    // ignores modem status lines and CREAD enables the receiver.
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // Also turns off software flow control and parity checks; with BRKINT, IGNBRK and PARMRK
    // cleared, a break arrives as a zero byte instead of a signal.
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNPAR | PARMRK | IGNBRK | BRKINT);
    t.c_cc[VMIN] = 0; // reads return at once with what is waiting
    t.c_cc[VTIME] = 0;
}

// Maps a rate in bits per second to its termios constant, leaving out untouched and returning
// false for any rate not listed, e.g. 14400.
bool SpeedConstant(int baud, speed_t& out) {
    switch (baud) {
    case 110:
        out = B110;
        return true;
    case 300:
        out = B300;
        return true;
    case 600:
        out = B600;
        return true;
    case 1200:
        out = B1200;
        return true;
    case 2400:
        out = B2400;
        return true;
    case 4800:
        out = B4800;
        return true;
    case 9600:
        out = B9600;
        return true;
    case 19200:
        out = B19200;
        return true;
    case 38400:
        out = B38400;
        return true;
    case 57600:
        out = B57600;
        return true;
    case 115200:
        out = B115200;
        return true;
    case 230400:
        out = B230400;
        return true;
    default:
        return false; // 14400, 56000, 128000, 256000: no standard constant
    }
}

// TCSANOW applies the change at once, without waiting for queued output.
void MakeRawTerminal(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) Fail("terminal attributes");
    SetRawLine(t);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) Fail("raw mode");
}

void SetTerminalSpeed(int fd, int bitsPerSecond) {
    speed_t speed{};
    // An unlisted rate is refused before the terminal is read, so its settings stay as they were.
    if (!SpeedConstant(bitsPerSecond, speed))
        throw std::invalid_argument("no line speed of " + std::to_string(bitsPerSecond) + " bps");
    termios t{};
    if (::tcgetattr(fd, &t) != 0) Fail("terminal attributes");
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) Fail("line speed");
}

// Discards both unread input and unsent output; the result is not checked.
void FlushTerminal(int fd) {
    ::tcflush(fd, TCIOFLUSH);
}

// Blocks until queued output has been sent; the result is not checked.
void DrainTerminal(int fd) {
    ::tcdrain(fd);
}

PseudoTerminal OpenRawPseudoTerminal() {
    PseudoTerminal pty;
    // O_NOCTTY keeps the master from becoming the controlling terminal; O_NONBLOCK makes reads on
    // it return at once.
    pty.Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pty.Master < 0) Fail("a new pseudo terminal");
    try {
        // Both grantpt and unlockpt must succeed before the slave can be opened through SlavePath.
        if (::grantpt(pty.Master) != 0 || ::unlockpt(pty.Master) != 0) Fail("an unlocked pseudo terminal");
        char name[128];
        if (::ptsname_r(pty.Master, name, sizeof name) != 0) Fail("the pseudo terminal's name");
        pty.SlavePath = name;
        MakeRawTerminal(pty.Master);
    } catch (...) {
        ::close(pty.Master);
        // The master is closed before rethrowing, so a failed call leaves the caller no descriptor
        // to close.
        throw;
    }
    return pty;
}
