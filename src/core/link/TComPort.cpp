// The real serial port: a SerialDevice plus the event thread that reports
// arriving bytes.
#include "link/TComPort.h"

#include "platform/priority.h"
#include "platform/serial_device.h"
#include "platform/system_thread.h"

#include <atomic>
#include <cerrno>

// One opening of the device: it and its event thread live and end together.
struct TComPortSession {
    std::unique_ptr<SerialDevice> device;
    SystemThread thread;
    std::atomic<bool> stop{false};

    ~TComPortSession() {
        // The last reference can only be the event thread's own when the
        // owner went away from inside a handler; nobody is left to join it.
        if (thread.Joinable()) thread.Detach();
    }
};

namespace {

// The session whose event thread this is, so that a handler can still read
// and write while another thread closes the port and waits for it.
thread_local std::shared_ptr<TComPortSession> tlsEventSession;
thread_local const TComPort* tlsEventOwner = nullptr;

// The one place where a failed device operation becomes the port's error code.
int ComErrorCode(SerialOp op) {
    switch (op) {
    case SerialOp::Open:
        return 1;
    case SerialOp::Write:
        return 2;
    case SerialOp::Read:
        return 3;
    case SerialOp::Purge:
        return 5;
    case SerialOp::InputCount:
        return 10;
    }
    return 0;
}

ThreadPriority PlatformPriority(TThreadPriority priority) {
    switch (priority) {
    case TThreadPriority::tpIdle:
        return ThreadPriority::Idle;
    case TThreadPriority::tpLowest:
        return ThreadPriority::Lowest;
    case TThreadPriority::tpLower:
        return ThreadPriority::BelowNormal;
    case TThreadPriority::tpNormal:
        return ThreadPriority::Normal;
    case TThreadPriority::tpHigher:
        return ThreadPriority::AboveNormal;
    case TThreadPriority::tpHighest:
        return ThreadPriority::Highest;
    case TThreadPriority::tpTimeCritical:
        return ThreadPriority::TimeCritical;
    }
    return ThreadPriority::Normal;
}

void JoinAll(std::vector<std::shared_ptr<TComPortSession>>& sessions) {
    for (auto& s : sessions)
        if (s->thread.Joinable() && !s->thread.IsCurrent()) s->thread.Join();
}

} // namespace

TComPort::TComPort() = default;

TComPort::~TComPort() {
    Close();
    std::vector<std::shared_ptr<TComPortSession>> stale;
    {
        std::lock_guard lock(mutex_);
        stale.swap(unjoined_);
    }
    JoinAll(stale);
}

std::shared_ptr<TComPortSession> TComPort::CurrentSession() const {
    {
        std::lock_guard lock(mutex_);
        if (session_) return session_;
    }
    if (tlsEventOwner == this) return tlsEventSession;
    return nullptr;
}

void TComPort::RaiseClosed(int code) const {
    // The device is not open: the operating system would report a bad handle.
    throw EComPort(code, EBADF, Port());
}

void TComPort::Open() {
    std::vector<std::shared_ptr<TComPortSession>> stale;
    {
        std::lock_guard lock(mutex_);
        if (session_) return;
        stale.swap(unjoined_);
    }
    JoinAll(stale); // event threads of sessions closed from inside their own handler
    stale.clear();  // releases their devices before this opening tries its own

    std::lock_guard lock(mutex_);
    if (session_) return;
    auto session = std::make_shared<TComPortSession>();
    try {
        session->device = SerialDevice::OpenExclusive(port_);
    } catch (const SerialDeviceError& e) {
        throw EComPort(ComErrorCode(e.Op), e.OsError, port_);
    }
    // A speed the driver refuses leaves the previous one in force.
    session->device->ApplyLineSettings(BaudRateValue(baudRate_, customBaudRate_));
    // Bytes that waited in the device before it was opened belong to no frame
    // of this session. The event thread reports bytes as they arrive from now
    // on; without this purge its first wake-up (poll is level-triggered) would
    // hand the stale bytes to the receive engine before the owner's own purge.
    try {
        session->device->Purge(true, false);
    } catch (const SerialDeviceError& e) {
        throw EComPort(ComErrorCode(e.Op), e.OsError, port_);
    }
    eventError_ = nullptr;
    session_ = session;
    TThreadPriority priority = priority_;
    session->thread = SystemThread([this, session, priority] {
        if (priority != TThreadPriority::tpNormal) SetCurrentThreadPriority(PlatformPriority(priority));
        EventLoop(session);
    });
}

void TComPort::EventLoop(const std::shared_ptr<TComPortSession>& session) {
    tlsEventSession = session;
    tlsEventOwner = this;
    SerialDevice& device = *session->device;
    bool hungUp = false;
    while (!session->stop) {
        // Without a handler only a hang-up is of interest; waiting for bytes
        // nobody takes would wake the loop without end.
        SerialWait woke = device.WaitEvent(static_cast<bool>(OnRxChar));
        if (woke == SerialWait::Stopped || session->stop) break;
        if (woke == SerialWait::HungUp) {
            hungUp = true;
            break;
        }
        int count = 0;
        try {
            count = device.InputCount();
        } catch (const SerialDeviceError&) {
            hungUp = true; // the device no longer answers
            break;
        }
        if (count == 0) {
            // Woken with nothing counted: an end of file looks like that.
            if (device.ProbeHangup()) {
                hungUp = true;
                break;
            }
            continue;
        }
        try {
            if (OnRxChar) OnRxChar(*this, count);
        } catch (...) {
            std::lock_guard lock(mutex_);
            eventError_ = std::current_exception();
            hungUp = true;
            break;
        }
        if (!session->stop && device.HungUp()) {
            hungUp = true;
            break;
        }
    }
    if (session->stop) {
        // Closing: what still waits in either direction is dropped.
        try {
            device.Purge(true, true);
        } catch (const SerialDeviceError&) {
        }
    } else if (hungUp && OnHangup) {
        try {
            OnHangup(*this);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!eventError_) eventError_ = std::current_exception();
        }
    }
    tlsEventOwner = nullptr;
    tlsEventSession.reset();
}

void TComPort::Close() {
    std::shared_ptr<TComPortSession> session;
    {
        std::lock_guard lock(mutex_);
        session = std::move(session_);
        session_.reset();
        if (!session) return;
    }
    session->stop = true;
    session->device->RequestStop();
    if (session->thread.IsCurrent()) {
        // Closed from a handler on the event thread itself: it ends as soon as
        // the handler returns; the device is released when it is joined.
        std::lock_guard lock(mutex_);
        unjoined_.push_back(std::move(session));
        return;
    }
    // Never joined while holding mutex_: the handler may be using the port.
    session->thread.Join();
}

bool TComPort::Connected() const {
    std::lock_guard lock(mutex_);
    return session_ != nullptr;
}

int TComPort::Read(void* buffer, int count) {
    auto session = CurrentSession();
    if (!session) RaiseClosed(3);
    try {
        return session->device->ReadAvailable(buffer, count);
    } catch (const SerialDeviceError& e) {
        throw EComPort(ComErrorCode(e.Op), e.OsError, Port());
    }
}

int TComPort::Write(const void* buffer, int count) {
    auto session = CurrentSession();
    if (!session) RaiseClosed(2);
    try {
        return session->device->Write(buffer, count);
    } catch (const SerialDeviceError& e) {
        throw EComPort(ComErrorCode(e.Op), e.OsError, Port());
    }
}

void TComPort::ClearBuffer(bool input, bool output) {
    auto session = CurrentSession();
    if (!session) RaiseClosed(5);
    try {
        session->device->Purge(input, output);
    } catch (const SerialDeviceError& e) {
        throw EComPort(ComErrorCode(e.Op), e.OsError, Port());
    }
}

int TComPort::InputCount() {
    auto session = CurrentSession();
    if (!session) RaiseClosed(10);
    try {
        return session->device->InputCount();
    } catch (const SerialDeviceError& e) {
        throw EComPort(ComErrorCode(e.Op), e.OsError, Port());
    }
}

void TComPort::SetPort(const std::string& name) {
    bool reopen = false;
    {
        std::lock_guard lock(mutex_);
        if (name == port_) return;
        port_ = name;
        reopen = session_ != nullptr;
    }
    if (reopen) {
        Close();
        Open();
    }
}

std::string TComPort::Port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

void TComPort::SetBaudRate(TBaudRate rate) {
    std::lock_guard lock(mutex_);
    if (rate == baudRate_) return;
    baudRate_ = rate;
    if (session_) session_->device->ApplyLineSettings(BaudRateValue(baudRate_, customBaudRate_));
}

TBaudRate TComPort::BaudRate() const {
    std::lock_guard lock(mutex_);
    return baudRate_;
}

void TComPort::SetCustomBaudRate(int rate) {
    std::lock_guard lock(mutex_);
    if (rate == customBaudRate_) return;
    customBaudRate_ = rate;
    if (session_ && baudRate_ == TBaudRate::brCustom) session_->device->ApplyLineSettings(rate);
}

int TComPort::CustomBaudRate() const {
    std::lock_guard lock(mutex_);
    return customBaudRate_;
}

void TComPort::SetSyncMethod(TSyncMethod method) {
    std::lock_guard lock(mutex_);
    if (session_) throw EComPort(14, -1, port_);
    syncMethod_ = method;
}

TSyncMethod TComPort::SyncMethod() const {
    std::lock_guard lock(mutex_);
    return syncMethod_;
}

void TComPort::SetEventThreadPriority(TThreadPriority priority) {
    std::lock_guard lock(mutex_);
    if (session_) throw EComPort(14, -1, port_);
    priority_ = priority;
}

TThreadPriority TComPort::EventThreadPriority() const {
    std::lock_guard lock(mutex_);
    return priority_;
}

std::exception_ptr TComPort::EventThreadError() const {
    std::lock_guard lock(mutex_);
    return eventError_;
}

std::unique_ptr<TCustomComPort> CreateComPort() {
    auto port = std::make_unique<TComPort>();
    port->SetSyncMethod(TSyncMethod::smNone);
    port->SetEventThreadPriority(TThreadPriority::tpHighest);
    return port;
}
