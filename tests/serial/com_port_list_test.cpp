// The port list's order and the presence check.
#include "link/TComPort.h"
#include "pty.h"
#include "temp_dir.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>

// ComPortNameLess compares the letters before the trailing digits first and then the digits as a
// number. So ttyS2 comes before ttyS10, where plain string order would put ttyS10 first, and ACM,
// S and USB group by their letters.
TEST(ComPortListTest, SortsByNameThenNumber) {
    std::vector<std::string> names = {"/dev/ttyUSB10", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyS2",
                                      "/dev/ttyACM1",  "/dev/ttyS0",  "/dev/ttyUSB2", "/dev/ttyS1"};
    std::sort(names.begin(), names.end(), ComPortNameLess);
    EXPECT_EQ(names,
              (std::vector<std::string>{"/dev/ttyACM1", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2",
                                        "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
}

TEST(ComPortListTest, EnumComPortsIsSortedAndReportsWhetherAnyIsPresent) {
    // The list starts with an entry that is not a device path. Every entry must later begin with
    // /dev/, so EnumComPorts has to replace the list's contents rather than append to them.
    std::vector<std::string> ports = {"stale entry"};
    bool any = EnumComPorts(ports);
    // The return value must be true exactly when at least one port was listed.
    EXPECT_EQ(any, !ports.empty());
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(), ComPortNameLess));
    for (const auto& p : ports)
        EXPECT_EQ(p.rfind("/dev/", 0), 0u) << p;
}

TEST(ComPortListTest, IsComPortOfBlankAndMissingNames) {
    TempDir dir;
    std::ofstream(dir.path() / "plain") << "not a device";
    // Blank or whitespace-only names, a device that is not a terminal, a regular file and a
    // missing path all count as no port.
    for (const std::string& name :
         std::vector<std::string>{"", " ", "  \t ", "/dev/null", (dir.path() / "plain").string(),
                                  (dir.path() / "missing").string()})
        EXPECT_FALSE(IsComPort(name)) << '"' << name << '"';
}

TEST(ComPortListTest, IsComPortOfVirtualPorts) {
    TestPty pty;
    TempDir dir;
    // A symbolic link in a temporary folder stands where a by-id style name would. IsComPort must
    // follow it to the pty device.
    PortLink link(dir.path() / "printer");
    link.PointTo(pty.SlavePath());
    EXPECT_TRUE(IsComPort(pty.SlavePath()));
    EXPECT_TRUE(IsComPort(link.PathString()));
    const std::string slave = pty.SlavePath();
    pty.Unplug(); // the pts node goes with the master; the link dangles
    // Another pty opened meanwhile (by a test running beside this one) may
    // take the freed number at once: then the node is a port again, rightly.
    const auto gone = [&](const std::string& name) {
        return !IsComPort(name) || std::filesystem::exists(slave);
    };
    EXPECT_TRUE(gone(slave));
    EXPECT_TRUE(gone(link.PathString()));
    // Once the link points at a path that never existed, it dangles and is not a port.
    link.PointTo((dir.path() / "never-there").string());
    EXPECT_FALSE(IsComPort(link.PathString()));
}

TEST(ComPortListTest, IsComPortIgnoresLetterCaseOfListedPorts) {
    std::vector<std::string> ports;
    // The check needs a real listed port and is skipped when there is none. The upper-cased copy
    // of its name must still be recognized.
    if (!EnumComPorts(ports)) GTEST_SKIP() << "no serial hardware on this machine";
    std::string upper = ports.front();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(IsComPort(upper));
}

TEST(ComPortListTest, APortNameIsOpenedAsItsListEntryIsWritten) {
    // The list holds ttyUSB0 and ttyusb0, two entries that differ only in letter case.
    const std::vector<std::string> ports = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyusb0", "/dev/ttyACM1"};
    // Each typed name is paired with the spelling FindComPort must return. An exact match wins
    // over a case-blind one, as the two USB entries show. With no exact match, the case-blind
    // match returns the first listed spelling, so /DEV/TTYUSB0 gives /dev/ttyUSB0. Leading spaces
    // are not trimmed, and an empty result means no entry matched.
    const struct {
        std::string typed, listed;
    } cases[] = {
        {"/dev/ttyACM1", "/dev/ttyACM1"},
        {"/dev/ttyacm1", "/dev/ttyACM1"},
        {"/DEV/TTYS0", "/dev/ttyS0"},
        {"/dev/ttyusb0", "/dev/ttyusb0"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/DEV/TTYUSB0", "/dev/ttyUSB0"},
        {"/dev/ttyS1", ""},
        {" /dev/ttyS0", ""},
        {"  ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindComPort(ports, c.typed), c.listed) << '"' << c.typed << '"';

    std::vector<std::string> present;
    // Without serial hardware the remaining check is left out by returning, without marking the
    // test skipped.
    if (!EnumComPorts(present)) return; // the rest needs serial hardware
    std::string upper = present.front();
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // ComPortDevicePath must map an upper-cased name back to the device path exactly as it was
    // listed.
    EXPECT_EQ(ComPortDevicePath(upper), present.front());
}
