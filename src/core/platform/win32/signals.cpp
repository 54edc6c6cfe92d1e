// Stop requests of a console program: Ctrl+C, Ctrl+Break, closing the console,
// logoff and shutdown arrive at a console control handler.
#include "platform/signals.h"

#include <windows.h>

#include <atomic>

namespace {
HANDLE StopEvent() {
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

std::atomic<DWORD> lastEvent{CTRL_C_EVENT};
std::atomic<bool> wakeRequested{false};

BOOL WINAPI OnConsoleControl(DWORD type) {
    lastEvent = type;
    ::SetEvent(StopEvent());
    // The handler returns at once; for a console close Windows ends the
    // process after the handlers return, so give the waiter a moment.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) ::Sleep(5000);
    return TRUE;
}
} // namespace

void BlockStopSignals() {
    StopEvent();
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

std::string WaitForStopSignal() {
    ::WaitForSingleObject(StopEvent(), INFINITE);
    if (wakeRequested.exchange(false)) return {};
    // The names of the C library's signals for the same requests.
    switch (lastEvent.load()) {
    case CTRL_C_EVENT:
        return "SIGINT";
    case CTRL_BREAK_EVENT:
        return "SIGBREAK";
    default:
        return "SIGTERM";
    }
}

void WakeStopSignalWait() {
    wakeRequested = true;
    ::SetEvent(StopEvent());
}
