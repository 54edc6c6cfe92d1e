// The raw mode shared by the serial device and the printer's stand-ins: every
// byte value crosses a pseudo-terminal unchanged in both directions (no
// CR/LF translation, no echo, no flow-control or signal characters).
#include <gtest/gtest.h>

#include "common/deadline.h"
#include "platform/raw_terminal.h"

#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {
// Collects up to count bytes until the budget runs out and returns fewer on time-out. Each poll
// waits at most the remaining time, so the loop ends near the deadline. A read that yields nothing
// or fails just loops again.
std::vector<std::uint8_t> ReadExactly(int fd, std::size_t count,
                                      std::chrono::milliseconds budget = std::chrono::seconds(5)) {
    std::vector<std::uint8_t> out;
    const Deadline deadline(budget);
    while (out.size() < count && !deadline.Expired()) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(deadline.Remaining().count()));
        std::uint8_t buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) out.insert(out.end(), buf, buf + n);
    }
    return out;
}
} // namespace

TEST(RawTerminal, EveryByteCrossesAPseudoTerminalUnchangedBothWays) {
    PseudoTerminal pty = OpenRawPseudoTerminal();
    // O_NONBLOCK keeps ReadExactly's reads from blocking past its deadline. O_NOCTTY keeps the pty
    // from becoming the process's controlling terminal.
    const int slave = ::open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    std::vector<std::uint8_t> all(256);
    for (int b = 0; b < 256; ++b)
        all[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);

    ASSERT_EQ(::write(pty.Master, all.data(), all.size()), 256);
    EXPECT_EQ(ReadExactly(slave, 256), all);
    // A 100 ms read on the master that finds nothing shows the slave did not echo the bytes it
    // received.
    EXPECT_TRUE(ReadExactly(pty.Master, 1, std::chrono::milliseconds(100)).empty()) << "echoed";
    ASSERT_EQ(::write(slave, all.data(), all.size()), 256);
    EXPECT_EQ(ReadExactly(pty.Master, 256), all);
    ::close(slave);
    ::close(pty.Master);
}

TEST(RawTerminal, SpeedWithoutAStandardSettingIsRefused) {
    PseudoTerminal pty = OpenRawPseudoTerminal();
    // 115200 has a standard terminal setting and is accepted. 14400 has none, so it is refused
    // with std::invalid_argument instead of being approximated.
    EXPECT_NO_THROW(SetTerminalSpeed(pty.Master, 115200));
    EXPECT_THROW(SetTerminalSpeed(pty.Master, 14400), std::invalid_argument);
    ::close(pty.Master);
}
