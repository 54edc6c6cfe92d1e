// The serial device over the Win32 communications API: the port is opened in
// overlapped mode, so that the event thread's wait for arriving bytes and a
// read or write of the link can be in progress at the same time.
#include "platform/serial_device.h"

#include "win32_error.h"

#include <windows.h>

#include <mutex>

namespace {

// Queue sizes asked of the driver, and the time-outs: reads return at once
// with what waits, a write may take 100 ms per byte plus 1000 ms.
constexpr DWORD kQueueSize = 1024;
constexpr DWORD kWriteMsPerByte = 100;
constexpr DWORD kWriteMsConstant = 1000;
// After a wait that ended without a reason (see WaitEvent), the pause before
// the next one: short enough for the 200 ms inter-character rule.
constexpr DWORD kRetryPauseMs = 10;

// A manual-reset event for one kind of overlapped operation.
struct OverlappedOp {
    OVERLAPPED Ov{};
    OverlappedOp() { Ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~OverlappedOp() {
        if (Ov.hEvent) ::CloseHandle(Ov.hEvent);
    }
    OverlappedOp(const OverlappedOp&) = delete;
    OverlappedOp& operator=(const OverlappedOp&) = delete;
    OVERLAPPED* Start() {
        HANDLE event = Ov.hEvent;
        Ov = OVERLAPPED{};
        Ov.hEvent = event;
        ::ResetEvent(event);
        return &Ov;
    }
};

} // namespace

struct SerialDevice::State {
    HANDLE Port = INVALID_HANDLE_VALUE;
    HANDLE Stop = nullptr; // manual-reset: set once, for good
    OverlappedOp WaitOp, ReadOp, WriteOp;
    std::mutex ReadMutex, WriteMutex;
    bool WaitPending = false; // a WaitCommEvent started and not yet collected (event thread only)
    DWORD WaitMask = 0;
    mutable std::mutex HungUpMutex;
    bool HungUp = false;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (Port != INVALID_HANDLE_VALUE) {
            // Ends a comm-event wait still pending, which a cancel does not
            // do everywhere; then the handle may go.
            ::SetCommMask(Port, 0);
            if (WaitPending) {
                DWORD ignored = 0;
                ::GetOverlappedResult(Port, &WaitOp.Ov, &ignored, TRUE);
            }
            ::PurgeComm(Port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
            ::CloseHandle(Port);
        }
        if (Stop) ::CloseHandle(Stop);
    }

    void MarkHungUp() {
        std::lock_guard lock(HungUpMutex);
        HungUp = true;
    }

    bool Stopped() const { return ::WaitForSingleObject(Stop, 0) == WAIT_OBJECT_0; }

    // Bytes in the driver's input queue; false when the device no longer answers.
    bool QueueCount(DWORD& count) const {
        COMSTAT stat{};
        DWORD errors = 0;
        if (!::ClearCommError(Port, &errors, &stat)) return false;
        count = stat.cbInQue;
        return true;
    }
};

SerialDeviceError::SerialDeviceError(SerialOp op, int osError)
    : std::runtime_error(std::string("serial ") + SerialOpName(op) + ": " +
                         Win32ErrorText(static_cast<DWORD>(osError))),
      Op(op), OsError(osError) {}

SerialDevice::SerialDevice(std::unique_ptr<State> state) : state_(std::move(state)) {}

SerialDevice::~SerialDevice() = default;

std::unique_ptr<SerialDevice> SerialDevice::OpenExclusive(const std::string& path) {
    // A plain name such as COM3 becomes \\.\COM3, the only form that also
    // reaches COM10 and beyond.
    const std::string device = path.rfind("\\\\", 0) == 0 ? path : "\\\\.\\" + path;
    auto os = std::make_unique<State>();
    os->Stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!os->Stop || !os->WaitOp.Ov.hEvent || !os->ReadOp.Ov.hEvent || !os->WriteOp.Ov.hEvent)
        throw SerialDeviceError(SerialOp::Open, static_cast<int>(::GetLastError()));
    // No sharing: a second opening, by this or another program, fails.
    os->Port = ::CreateFileW(Widen(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
    if (os->Port == INVALID_HANDLE_VALUE)
        throw SerialDeviceError(SerialOp::Open, static_cast<int>(::GetLastError()));
    // A file or a disk opened by mistake is no port.
    if (::GetFileType(os->Port) != FILE_TYPE_CHAR) throw SerialDeviceError(SerialOp::Open, ERROR_BAD_DEVICE);
    if (!::SetupComm(os->Port, kQueueSize, kQueueSize))
        throw SerialDeviceError(SerialOp::Open, static_cast<int>(::GetLastError()));
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutMultiplier = kWriteMsPerByte;
    timeouts.WriteTotalTimeoutConstant = kWriteMsConstant;
    if (!::SetCommTimeouts(os->Port, &timeouts))
        throw SerialDeviceError(SerialOp::Open, static_cast<int>(::GetLastError()));
    if (!::SetCommMask(os->Port, EV_RXCHAR))
        throw SerialDeviceError(SerialOp::Open, static_cast<int>(::GetLastError()));
    return std::unique_ptr<SerialDevice>(new SerialDevice(std::move(os)));
}

bool SerialDevice::ApplyLineSettings(int baud) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(state_->Port, &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.XonLim = kQueueSize / 4;
    dcb.XoffLim = kQueueSize / 4;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.EvtChar = 0;
    if (::SetCommState(state_->Port, &dcb)) return true;
    // Refused (an unsupported speed): the previous line settings stay as they were.
    return false;
}

int SerialDevice::InputCount() {
    DWORD count = 0;
    if (!state_->QueueCount(count))
        throw SerialDeviceError(SerialOp::InputCount, static_cast<int>(::GetLastError()));
    return static_cast<int>(count);
}

int SerialDevice::ReadAvailable(void* buffer, int count) {
    if (count <= 0) return 0;
    std::lock_guard lock(state_->ReadMutex);
    OVERLAPPED* ov = state_->ReadOp.Start();
    DWORD got = 0;
    // With the read time-outs in force the read completes at once with what waits.
    if (!::ReadFile(state_->Port, buffer, static_cast<DWORD>(count), &got, ov)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING || !::GetOverlappedResult(state_->Port, ov, &got, TRUE)) {
            const DWORD failure = error != ERROR_IO_PENDING ? error : ::GetLastError();
            state_->MarkHungUp();
            throw SerialDeviceError(SerialOp::Read, static_cast<int>(failure));
        }
    }
    return static_cast<int>(got);
}

int SerialDevice::Write(const void* buffer, int count) {
    if (count <= 0) return 0;
    std::lock_guard lock(state_->WriteMutex);
    if (state_->Stopped()) throw SerialDeviceError(SerialOp::Write, ERROR_OPERATION_ABORTED);
    OVERLAPPED* ov = state_->WriteOp.Start();
    DWORD written = 0;
    if (::WriteFile(state_->Port, buffer, static_cast<DWORD>(count), &written, ov))
        return static_cast<int>(written);
    DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING) throw SerialDeviceError(SerialOp::Write, static_cast<int>(error));
    // The driver ends the write by the write time-outs; a stop request ends
    // it at once.
    const HANDLE waits[] = {ov->hEvent, state_->Stop};
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) ::PurgeComm(state_->Port, PURGE_TXABORT | PURGE_TXCLEAR);
    if (!::GetOverlappedResult(state_->Port, ov, &written, TRUE))
        throw SerialDeviceError(SerialOp::Write, static_cast<int>(::GetLastError()));
    if (woke != WAIT_OBJECT_0 && written < static_cast<DWORD>(count))
        throw SerialDeviceError(SerialOp::Write, ERROR_OPERATION_ABORTED);
    return static_cast<int>(written);
}

void SerialDevice::Purge(bool input, bool output) {
    DWORD flags = (input ? PURGE_RXCLEAR : 0) | (output ? PURGE_TXCLEAR : 0);
    if (flags == 0) return;
    if (!::PurgeComm(state_->Port, flags))
        throw SerialDeviceError(SerialOp::Purge, static_cast<int>(::GetLastError()));
}

SerialWait SerialDevice::WaitEvent(bool bytes) {
    State& os = *state_;
    for (;;) {
        if (os.Stopped()) break;
        if (!os.WaitPending) {
            OVERLAPPED* ov = os.WaitOp.Start();
            os.WaitMask = 0;
            if (::WaitCommEvent(os.Port, &os.WaitMask, ov)) {
                // Completed at once: the queue check below tells what it means.
            } else if (::GetLastError() == ERROR_IO_PENDING) {
                os.WaitPending = true;
            } else {
                // A failed wait (ERROR_OPERATION_ABORTED without a stop request
                // included): the device may be gone, or bytes may wait all
                // the same; a driver that cannot watch its lines (Wine's ptys)
                // ends every wait so. Look at the queue, then wait again.
                DWORD count = 0;
                if (!os.QueueCount(count)) {
                    state_->MarkHungUp();
                    return SerialWait::HungUp;
                }
                if (bytes && count > 0) return SerialWait::Readable;
                if (::WaitForSingleObject(os.Stop, kRetryPauseMs) == WAIT_OBJECT_0) break;
                continue;
            }
        }
        // Level-triggered like the other platforms: bytes that already wait
        // (also those that came before the wait started) wake the caller.
        DWORD count = 0;
        if (!os.QueueCount(count)) {
            state_->MarkHungUp();
            return SerialWait::HungUp;
        }
        if (bytes && count > 0) return SerialWait::Readable;
        if (!os.WaitPending) continue;

        const HANDLE waits[] = {os.WaitOp.Ov.hEvent, os.Stop};
        const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (woke != WAIT_OBJECT_0) break;
        DWORD ignored = 0;
        const BOOL ok = ::GetOverlappedResult(os.Port, &os.WaitOp.Ov, &ignored, FALSE);
        os.WaitPending = false;
        if (!ok && !os.Stopped()) {
            // See above: an unrequested abort means "check the queue and wait
            // again", after a short pause so that a driver that aborts every
            // wait is not asked in a busy loop.
            if (!os.QueueCount(count)) {
                state_->MarkHungUp();
                return SerialWait::HungUp;
            }
            if (bytes && count > 0) return SerialWait::Readable;
            if (::WaitForSingleObject(os.Stop, kRetryPauseMs) == WAIT_OBJECT_0) break;
        }
    }
    // Stopped: RequestStop cleared the event mask, which ends a pending wait.
    if (os.WaitPending) {
        DWORD ignored = 0;
        ::GetOverlappedResult(os.Port, &os.WaitOp.Ov, &ignored, TRUE);
        os.WaitPending = false;
    }
    return SerialWait::Stopped;
}

void SerialDevice::RequestStop() {
    ::SetEvent(state_->Stop);
    // Cancelling a pending WaitCommEvent does not work on every driver;
    // clearing the event mask ends it everywhere.
    ::SetCommMask(state_->Port, 0);
}

bool SerialDevice::HungUp() const {
    std::lock_guard lock(state_->HungUpMutex);
    return state_->HungUp;
}

bool SerialDevice::ProbeHangup() {
    DWORD count = 0;
    if (state_->QueueCount(count)) return false;
    state_->MarkHungUp();
    return true;
}
