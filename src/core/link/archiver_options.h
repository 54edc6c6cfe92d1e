#pragma once
// How the archiver is wired to the world (TQor_ArhiverOptions). Every member
// has a working default; tests replace the port, the port check, the clock and
// the timer.
#include "link/TCustomComPort.h"
#include "platform/clock.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct TQor_ArhiverOptions {
    // Creates the (closed) serial port. Default: CreateComPort().
    std::function<std::unique_ptr<TCustomComPort>()> PortFactory;
    // Whether a port name is present. Default: IsComPort.
    std::function<bool(const std::string&)> IsComPort;
    // The PC's local date and time, as command 1 reports it. Default: LocalNow.
    std::function<LocalDateTime()> Clock;
    // Watch the configured port's device for coming and going. Default: on.
    bool WatchDevices = true;
    // Let the loop thread fire the 200 ms inter-character timeout by itself.
    // Off in unit tests, which fire it with ExpireRxTimerNow() instead.
    bool AutoRxTimer = true;

    // Events. They are called on the thread where the change happens (event
    // thread, loop thread or the caller) and must not block: the GUI hands them
    // to its own thread without waiting. They are fixed at construction so that
    // no thread ever sees them change.
    std::function<void(int aNewState)> OnNewState;   // the link state rose to 1 or 2
    std::function<void()> OnDevChange;               // after every device-change re-check
    std::function<void(int aIndex)> OnSpeedMark;     // SetBaudRate switched to speed index 0..4
    std::function<void(const std::string&)> OnError; // the standard error box; default: stderr
    // One line per received frame and per reply, in hex ("rx 02 FF 7F ..." /
    // "tx ..."). Empty: tracing is off and costs one test per frame.
    std::function<void(std::string_view line)> Trace;
};
