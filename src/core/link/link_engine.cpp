// The link engine: construction, start and stop, the port and the loop thread.
#include "link/link_engine.h"

#include "link/TComPort.h"
#include "link/apply_port_settings.h"
#include "link/link_speeds.h"
#include "platform/device_watch.h"
#include "settings/TQor_Params_class.h"
#include "settings/port_error_text.h"

#include <cstring>
#include <iostream>
#include <stdexcept>

namespace {
TQor_ArhiverOptions WithDefaults(TQor_ArhiverOptions o) {
    if (!o.PortFactory) o.PortFactory = [] { return CreateComPort(); };
    if (!o.IsComPort) o.IsComPort = [](const std::string& port) { return ::IsComPort(port); };
    if (!o.Clock) o.Clock = [] { return LocalNow(); };
    return o;
}
} // namespace

TLinkEngine::TLinkEngine(TQor_Params& aParams, TQor_ArhiverOptions options)
    : fOptions(WithDefaults(std::move(options))), fParams(aParams) {
    fState = 0;
    // The buffers live inside the engine: allocated once, never on the frame path.
    std::memset(POut.Bytes(), 0, kFrameSize);
    std::memset(PLastCmd.Bytes(), 0, kFrameSize);
    ResetBuffer(PBuf);
    ResetBuffer(PAna);

    fComPort = fOptions.PortFactory();
    if (!fComPort) throw std::runtime_error("No serial port object could be created");
    fComPort->SetPort(ConfiguredPort());
    fComPort->SetBaudRate(TBaudRate::br9600);
    fComPort->OnRxChar = [this](TCustomComPort& sender, int count) { PortRxChar(sender, count); };
    fComPort->OnHangup = [this](TCustomComPort&) { PortHungUp(); };
}

void TLinkEngine::Start(std::vector<TCommandFamily*> families) {
    fFamilies = std::move(families);
    // The "hidden window": the loop thread for the timer and device changes.
    fLoop = SystemThread([this] { LoopThread(); });

    if (fOptions.WatchDevices) {
        try {
            fWatchedPath = ConfiguredPort();
            fDeviceWatch = std::make_unique<DeviceWatch>([this] { PostDeviceChanged(); }, fWatchedPath);
        } catch (const std::exception& e) {
            // Without the watch the port still works; only unplugging goes unnoticed.
            ReportError(e.what());
        }
    }
    TryOpenCom();
}

TLinkEngine::~TLinkEngine() {
    Stop();
}

void TLinkEngine::Stop() {
    if (fStopped) return;
    fStopped = true;
    // No new device changes; then no timer; then the loop thread ends, so nothing
    // can reopen the port; then the port closes (joining its event thread), with
    // no lock held.
    {
        // The loop thread reads the watch under the port lock; its own thread
        // only posts to the loop, so it can be joined outside that lock.
        std::unique_ptr<DeviceWatch> watch;
        {
            std::lock_guard lk(fPortLock);
            watch = std::move(fDeviceWatch);
        }
    }
    StartRxTimer(0);
    {
        std::lock_guard lk(fLoopMutex);
        fLoopStop = true;
    }
    fLoopWake.notify_all();
    if (fLoop.Joinable()) fLoop.Join();
    try {
        std::lock_guard lk(fPortLock);
        fComPort->Close();
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

std::string TLinkEngine::ConfiguredPort() const {
    std::lock_guard lk(fParams.SettingsLock);
    return fParams.fComPort;
}

// ---------------------------------------------------------------- ports

void TLinkEngine::TryOpenCom() {
    std::lock_guard lk(fPortLock);
    TryOpenComLocked();
}

void TLinkEngine::WatchPortLocked(const std::string& port) {
    if (fDeviceWatch && port != fWatchedPath) {
        try {
            fDeviceWatch->SetWatchedPath(port);
            fWatchedPath = port;
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
    }
}

void TLinkEngine::TryOpenComLocked() {
    const std::string port = ConfiguredPort();
    WatchPortLocked(port);
    try {
        if (fOptions.IsComPort(port)) {
            // The name may differ from the device's only in letter case.
            fComPort->SetPort(ComPortDevicePath(port));
            // Cleared before the opening: a hang-up while the port opens must
            // stay flagged for the re-check it posts.
            fHungUp = false;
            fComPort->Open();
            fComPort->ClearBuffer(true, true);
        } else {
            std::lock_guard lk(fParams.SettingsLock);
            fParams.fComError = PortMissingError(port);
        }
    } catch (...) {
        {
            std::lock_guard lk(fParams.SettingsLock);
            fParams.fComError = PortUnavailableError(port);
        }
        // A port that opened but then failed (the purge) is not left half-working.
        try {
            if (fComPort->Connected()) fComPort->Close();
        } catch (...) {
        }
    }
}

void TLinkEngine::DeviceChanged() {
    {
        std::lock_guard lk(fPortLock);
        // A port whose device hung up has a dead event thread: close it, so that a
        // device that is back gets opened afresh.
        if (fHungUp.exchange(false) && fComPort->Connected()) fComPort->Close();
        if (fOptions.IsComPort(ConfiguredPort())) {
            if (!fComPort->Connected()) TryOpenComLocked();
        } else if (fComPort->Connected()) {
            fComPort->Close();
        }
    }
    if (fOptions.OnDevChange) fOptions.OnDevChange();
}

void TLinkEngine::PostDeviceChanged() {
    {
        std::lock_guard lk(fLoopMutex);
        fDevChangePending = true;
    }
    fLoopWake.notify_all();
}

void TLinkEngine::ClosePort() {
    std::lock_guard lk(fPortLock);
    fComPort->Close();
}

bool TLinkEngine::ReopenPort() {
    std::lock_guard lk(fPortLock);
    WatchPortLocked(ConfiguredPort());
    // A hang-up seen before this open belongs to the port being replaced.
    fHungUp = false;
    if (!ApplyPortSettings(fParams, *fComPort)) return false;
    try {
        fComPort->ClearBuffer(true, true);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    return fComPort->Connected();
}

bool TLinkEngine::PortConnected() const {
    return fComPort->Connected();
}

void TLinkEngine::PortHungUp() {
    // On the event thread, which ends after this: the re-check runs on the loop thread.
    fHungUp = true;
    PostDeviceChanged();
}

void TLinkEngine::SetBaudRate(std::uint8_t Rate) {
    if (!IsLinkSpeedIndex(Rate)) return;
    fComPort->SetBaudRate(kLinkSpeeds[Rate]);
    if (fOptions.OnSpeedMark) fOptions.OnSpeedMark(Rate);
}

// ---------------------------------------------------------------- loop thread

void TLinkEngine::StartRxTimer(int milliseconds) {
    {
        std::lock_guard lk(fLoopMutex);
        fTimerArmed = milliseconds != 0;
        if (fTimerArmed)
            fTimerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    }
    fLoopWake.notify_all();
}

bool TLinkEngine::RxTimerArmed() const {
    std::lock_guard lk(fLoopMutex);
    return fTimerArmed;
}

bool TLinkEngine::ExpireRxTimerNow() {
    bool wasArmed = false;
    RunGuarded([&] {
        std::lock_guard link(fLinkLock);
        {
            std::lock_guard lk(fLoopMutex);
            wasArmed = fTimerArmed;
            fTimerArmed = false;
        }
        if (wasArmed) RxTimeoutLocked();
    });
    return wasArmed;
}

void TLinkEngine::LoopThread() {
    std::unique_lock lk(fLoopMutex);
    while (!fLoopStop) {
        if (fDevChangePending) {
            fDevChangePending = false;
            lk.unlock();
            RunGuarded([this] { DeviceChanged(); });
            lk.lock();
            continue;
        }
        if (fTimerArmed && fOptions.AutoRxTimer) {
            if (std::chrono::steady_clock::now() < fTimerDeadline) {
                fLoopWake.wait_until(lk, fTimerDeadline);
                continue;
            }
            lk.unlock();
            RunGuarded([this] {
                // Bytes may have restarted the timer between the expiry and the
                // link lock: then this expiry is stale and must not drop them.
                std::lock_guard link(fLinkLock);
                {
                    std::lock_guard loop(fLoopMutex);
                    if (!fTimerArmed || std::chrono::steady_clock::now() < fTimerDeadline) return;
                    fTimerArmed = false;
                }
                RxTimeoutLocked();
            });
            lk.lock();
            continue;
        }
        fLoopWake.wait(lk);
    }
}

void TLinkEngine::RunGuarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unknown error");
    }
}

void TLinkEngine::ReportError(const std::string& text) {
    if (fOptions.OnError) {
        try {
            fOptions.OnError(text);
            return;
        } catch (...) {
        }
    }
    std::cerr << text << std::endl;
}
