// The simulator's line on Windows: a COM port through the core's serial
// device (overlapped Win32 I/O, raw 8N1, no handshake). Windows has no pseudo
// terminals, so the simulator always runs over a real or virtual port there.
#include "sim_transport.h"

#include "common/deadline.h"
#include "platform/serial_device.h"
#include "sim_error.h"

#include <algorithm>
#include <thread>

namespace {

// How often a read looks for bytes while it waits: the port's own event wait
// has no time-out, and a millisecond is well inside the link's 200 ms rule.
constexpr auto kReadPollInterval = std::chrono::milliseconds(1);

// Runs an operation of the serial device, reporting its failure as the
// simulator's error of `step`.
template <class Operation>
auto OnDevice(const std::string& step, const std::string& what, Operation&& operation) {
    try {
        return operation();
    } catch (const SerialDeviceError& e) {
        throw SimError(step, what, e.what());
    }
}

} // namespace

struct SimTransport::Os {
    std::unique_ptr<SerialDevice> Device;
};

SimTransport::SimTransport() : os_(std::make_unique<Os>()) {}

SimTransport::~SimTransport() = default;

bool SimTransport::HasPty() {
    return false;
}

std::unique_ptr<SimTransport> SimTransport::OpenPty() {
    throw SimError("open pty", "a pseudo terminal",
                   "none on Windows (name a serial port instead, e.g. --port COM3)");
}

std::unique_ptr<SimTransport> SimTransport::OpenDevice(const std::string& path, unsigned bitsPerSecond) {
    std::unique_ptr<SimTransport> t(new SimTransport);
    t->peerPath_ = path;
    const std::string step = "open device " + path;
    t->os_->Device = OnDevice(step, "a serial port", [&] { return SerialDevice::OpenExclusive(path); });
    t->SetSpeed(bitsPerSecond);
    t->Flush();
    return t;
}

void SimTransport::Write(const std::uint8_t* bytes, std::size_t count) {
    const Deadline deadline(std::chrono::seconds(2));
    while (count > 0) {
        // The device ends a write that the line does not take by its own
        // time-out and reports what went.
        const int n = OnDevice("write", "the line to take the request",
                               [&] { return os_->Device->Write(bytes, static_cast<int>(count)); });
        bytes += n;
        count -= static_cast<std::size_t>(n);
        if (count > 0 && deadline.Expired())
            throw SimError("write", "the line to take the request", "no room for 2 s");
    }
}

void SimTransport::Drain() {
    // A write of the device returns once the driver has taken every byte;
    // without handshake nothing holds them back, and the time they still
    // take on the wire (about a millisecond a byte at 9600 bps) is far below
    // anything the link times.
}

std::size_t SimTransport::ReadUntil(std::uint8_t* bytes, std::size_t count, const Deadline& deadline) {
    std::size_t got = 0;
    while (got < count) {
        // Read only what the driver counts as waiting: a read of an empty
        // queue does not return at once under every driver (Wine's ptys).
        const int n = OnDevice("read", "the archiver's reply", [&] {
            const int waiting = os_->Device->InputCount();
            if (waiting <= 0) return 0;
            const int want =
                static_cast<int>(std::min<std::size_t>(count - got, static_cast<std::size_t>(waiting)));
            return os_->Device->ReadAvailable(bytes + got, want);
        });
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (deadline.Expired()) break;
        std::this_thread::sleep_for(kReadPollInterval);
    }
    return got;
}

void SimTransport::Flush() {
    OnDevice("flush", "the line's queues dropped", [&] { os_->Device->Purge(true, true); });
}

void SimTransport::SetSpeed(unsigned bitsPerSecond) {
    const bool taken = OnDevice("set line speed", std::to_string(bitsPerSecond) + " bps", [&] {
        return os_->Device->ApplyLineSettings(static_cast<int>(bitsPerSecond));
    });
    if (!taken)
        throw SimError("set line speed", std::to_string(bitsPerSecond) + " bps",
                       "refused by the port's driver");
}
