#pragma once
// The printer's end of the serial line: either the master side of a pseudo
// terminal that the simulator creates (the archiver opens the slave path; POSIX
// systems only), or a real serial device for a cable to another machine (a
// tty, or a COM port on Windows). All OS calls of the simulator live in
// sim_transport_posix.cpp (terminal settings from platform/raw_terminal.h) and
// sim_transport_win32.cpp (the core's serial device).
#include "common/deadline.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class SimTransport {
  public:
    // Whether this system has pseudo terminals (Windows has none).
    static bool HasPty();
    // A new pty in raw mode. The simulator keeps a descriptor of the slave open
    // as well, so the master never sees a hang-up while the archiver closes and
    // reopens its end. Throws SimError where HasPty() is false.
    static std::unique_ptr<SimTransport> OpenPty();
    // A serial device in raw 8N1 mode, no flow control, at `bitsPerSecond`:
    // a tty path, or on Windows a port name such as COM3 or \\.\COM12.
    static std::unique_ptr<SimTransport> OpenDevice(const std::string& path, unsigned bitsPerSecond);

    ~SimTransport();
    SimTransport(const SimTransport&) = delete;
    SimTransport& operator=(const SimTransport&) = delete;

    // The path the archiver opens: the pty's slave, or the device itself.
    const std::string& PeerPath() const { return peerPath_; }
    bool IsPty() const { return isPty_; }

    // Writes all bytes; throws SimError when the line refuses them for 2 s.
    void Write(const std::uint8_t* bytes, std::size_t count);
    // Waits until the written bytes have left (a no-op on a pty).
    void Drain();
    // Reads what arrives until `count` bytes are in or the deadline passes;
    // returns the number read.
    std::size_t ReadUntil(std::uint8_t* bytes, std::size_t count, const Deadline& deadline);
    // Drops whatever waits in both directions.
    void Flush();
    // Switches a device to another speed; a pty has none and ignores it.
    void SetSpeed(unsigned bitsPerSecond);

  private:
    struct Os; // the open line, as the system's backend holds it
    SimTransport();
    std::unique_ptr<Os> os_;
    bool isPty_ = false;
    std::string peerPath_;
};

// The line speed of a speed index of commands 165 and 166 (0 to 4), 0 for others.
unsigned SpeedOfIndex(unsigned index);
