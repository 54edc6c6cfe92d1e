#pragma once
// Pseudo-terminals that stand in for a serial cable in tests.
//
// TestPty's master end plays the far side (the printer); its SlavePath() is
// handed to the code under test as the port name. Bytes pass unchanged in
// both directions (raw mode). Closing the master (Unplug) is what pulling a
// USB adapter looks like to the port: on this kernel the slave side then
// polls POLLIN|POLLERR|POLLHUP, reads end of file (0 bytes), fails FIONREAD,
// writes and tcflush with EIO, and the /dev/pts node disappears at once, even
// while the slave is still open.
//
// PortLink is a symlink in a folder of the test's own, used as the configured
// port path: pointing it at a new pty renames a fresh link into place in one
// step, which is what plugging an adapter back in looks like to a watcher of
// that folder.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TestPty {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // keepSlaveOpen: hold one slave descriptor open (without the exclusive
    // lock, so the port under test can still open it). A master with no slave
    // open polls POLLHUP constantly; holding one keeps the master quiet while
    // the port under test is closed, and keeps bytes written early queued.
    explicit TestPty(bool keepSlaveOpen = true);
    ~TestPty(); // unplugs
    TestPty(const TestPty&) = delete;
    TestPty& operator=(const TestPty&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }
    bool Plugged() const { return master_ >= 0; }

    // Writes every byte to the master (towards the port); throws on timeout.
    void Write(const Bytes& bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void Write(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Reads from the master until `count` bytes came (what the port wrote) or
    // the timeout passed; returns what came.
    Bytes Read(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // What waits on the master now, without waiting.
    Bytes ReadAvailable();
    // Whether bytes wait on the master within the timeout.
    bool WaitReadable(std::chrono::milliseconds timeout);

    // Waits until at least `count` bytes written to the master wait in the
    // slave's input queue (the kernel hands them over asynchronously). Needs
    // the held slave descriptor; returns false on timeout.
    bool WaitQueuedAtSlave(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Closes the master (and the held slave): the port sees a hang-up.
    void Unplug();

  private:
    int master_ = -1;
    int keeper_ = -1;
    std::string slavePath_;
};

class PortLink {
  public:
    explicit PortLink(std::filesystem::path linkPath) : path_(std::move(linkPath)) {}
    ~PortLink(); // removes the link

    const std::filesystem::path& Path() const { return path_; }
    std::string PathString() const { return path_.string(); }

    // Makes the link point at `target`: a new link beside it, renamed into place.
    void PointTo(const std::string& target);
    // Removes the link (the port is gone from that path).
    void Remove();

  private:
    std::filesystem::path path_;
};
