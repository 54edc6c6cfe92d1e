// TQor_Arhiver: construction, destruction, the port and the loop thread.
#include "link/TQor_Arhiver_class.h"

#include "archive/TThreadFunc.h"
#include "archive/job_steps.h"
#include "archive/reserved_names.h"
#include "common/deadline.h"
#include "link/TComPort.h"
#include "link/apply_port_settings.h"
#include "link/link_speeds.h"
#include "platform/device_watch.h"
#include "platform/report_file.h"
#include "settings/TQor_Params_class.h"
#include "settings/port_error_text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace {
TQor_ArhiverOptions WithDefaults(TQor_ArhiverOptions o) {
    if (!o.PortFactory) o.PortFactory = [] { return CreateComPort(); };
    if (!o.IsComPort) o.IsComPort = [](const std::string& port) { return ::IsComPort(port); };
    if (!o.Clock) o.Clock = [] { return LocalNow(); };
    return o;
}

// Whether `path` lies below `folder` (both absolute and normalised, symlinks
// of existing parts followed). An empty or relative folder holds nothing.
bool LiesInside(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    if (folder.empty() || !fs::path(folder).is_absolute()) return false;
    std::error_code pathError, folderError;
    const fs::path inner = fs::weakly_canonical(fs::path(path), pathError);
    const fs::path outer = fs::weakly_canonical(fs::path(folder), folderError);
    if (pathError || folderError) return false;
    const fs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}
} // namespace

TQor_Arhiver::TQor_Arhiver(TQor_Params& aParams, TQor_ArhiverOptions options)
    : fOptions(WithDefaults(std::move(options))), fOnNewState(fOptions.OnNewState),
      fOnDevChange(fOptions.OnDevChange), fParams(aParams) {
    fState = 0;
    CreateCommandState();
    fBaudRate = 0;

    // The buffers live inside the component: allocated once, never on the frame path.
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

namespace {
// How long a handler waits for the previous job on a record before it gives up
// (status 0x99), and how long the destruction waits for running jobs.
constexpr std::chrono::seconds kJobWait{30};
constexpr std::chrono::seconds kShutdownJobWait{10};
} // namespace

// Creation steps of the command families, in this order: reopen the part file a
// previous run left open (OpenPartFile), then set up the job records.
void TQor_Arhiver::CreateCommandState() {
    SetAsideForeignCurrentPosition();
    // A card copy into the archive cut off by a crash or a power cut left its
    // staging folder at the archive's top (or, where names cannot be exchanged,
    // the earlier disk folder moved aside): cleared before the part file, which
    // may lie in that disk folder, is reopened. No copy into this archive runs
    // now: copies take the archive's lock.
    std::string archiveDir;
    {
        std::lock_guard lk(fParams.SettingsLock);
        archiveDir = fParams.FArchiveDir;
    }
    if (!archiveDir.empty()) RemoveCopyLeftovers(archiveDir);
    try {
        FinishInterruptedPartFileMove(fParams);
    } catch (const std::exception& e) {
        ReportError(std::string("The report's move into its dated folder could not be finished: ") +
                    e.what());
    }
    try {
        OpenPartFile();
    } catch (const std::exception& e) {
        // The archiver still starts: the printer gets 0x99 for the blocks of the
        // report until it opens one again.
        ReportError(std::string("The current report file could not be reopened: ") + e.what());
    }
    // The records start as "no job yet" (the verification record too: a poll
    // before any verification ran must not read as a successful one).
    PublishResult(fRDParams, kResultNoJob);
    PublishResult(fDLParams, kResultNoJob);
    PublishResult(fRKParams, kResultNoJob);
    PublishResult(fFKParams, kResultNoJob);
    PublishResult(fDKParams, kResultNoJob);
    fRDParams.Directory.clear();
    fDLParams.FileName.clear();
    fDLParams.Text.clear();
    fDLParams.EncodedKey.fill(0);
}

// A run with another archive folder (brantovel-cli run --archive) must not go
// on writing into the folder of the stored current disk, nor the other way
// round: what lies outside the archive folder in effect is not continued. The
// settings are changed in memory only, so the stored position stays as it was
// until the printer opens a disk.
void TQor_Arhiver::SetAsideForeignCurrentPosition() {
    std::lock_guard lk(fParams.SettingsLock);
    const std::string archive = fParams.FArchiveDir;
    if (!fParams.fCurrentDiskDir.empty() && !LiesInside(fParams.fCurrentDiskDir, archive)) {
        ReportError("The current disk folder " + fParams.fCurrentDiskDir +
                    " lies outside the archive folder " + archive +
                    "; it is set aside and nothing is written there.");
        fParams.fCurrentDiskDir.clear();
        fParams.fCurrentCashRegister.clear();
        fParams.fCurrentDiskNumber = -1;
    }
    if (!fParams.fCurrentReportFile.empty() && !LiesInside(fParams.fCurrentReportFile, archive)) {
        ReportError("The current report file " + fParams.fCurrentReportFile +
                    " lies outside the archive folder " + archive +
                    "; it is set aside and nothing is written there.");
        fParams.fCurrentReportFile.clear();
        fParams.fReportSendMode = false;
    }
}

bool TQor_Arhiver::JobRunning(const std::shared_ptr<TThreadFunc>& slot) {
    return slot && !slot->Finished();
}

void TQor_Arhiver::AwaitJob(std::shared_ptr<TThreadFunc>& slot, bool askToStop) {
    if (!slot) return;
    if (askToStop) slot->Terminate();
    if (!slot->WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kJobWait)))
        throw std::runtime_error("the previous job on this record is still running");
    slot.reset();
}

template <class Record>
void TQor_Arhiver::StartJob(std::shared_ptr<TThreadFunc>& slot, Record& record, bool askToStop) {
    AwaitJob(slot, askToStop);
    slot = TThreadFunc::Start(record, fParams);
}
template void TQor_Arhiver::StartJob(std::shared_ptr<TThreadFunc>&, TthrRemoveDirectoryParams&, bool);
template void TQor_Arhiver::StartJob(std::shared_ptr<TThreadFunc>&, TthrDiskLabelParams&, bool);
template void TQor_Arhiver::StartJob(std::shared_ptr<TThreadFunc>&, TthrReportSHA1Params&, bool);
template void TQor_Arhiver::StartJob(std::shared_ptr<TThreadFunc>&, TthrFileSHA1Params&, bool);
template void TQor_Arhiver::StartJob(std::shared_ptr<TThreadFunc>&, TthrDiskKeyParams&, bool);

bool TQor_Arhiver::WaitForJobs(std::chrono::milliseconds timeout) {
    const Deadline deadline(timeout);
    for (auto* slot : {&fRDThr, &fDLThr, &fRKThr, &fFKThr, &fDKThr})
        if (*slot && !(*slot)->WaitFor(deadline.Remaining())) return false;
    return true;
}

TQor_Arhiver::~TQor_Arhiver() {
    // Every running job is asked to stop first (the disk key job stops between
    // two reports), so that it winds down while the rest shuts down.
    // The slots change under the link lock, on the port's event thread.
    {
        std::lock_guard link(fLinkLock);
        for (auto* slot : {&fRDThr, &fDLThr, &fRKThr, &fFKThr, &fDKThr})
            if (*slot) (*slot)->Terminate();
    }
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
    // Then the jobs are waited for: a job uses the settings, the shared SHA-1
    // and its record, so none may outlive this archiver (its owner frees the
    // settings next). A job that takes long is said to take long, not cut off.
    if (!WaitForJobs(std::chrono::duration_cast<std::chrono::milliseconds>(kShutdownJobWait))) {
        ReportError("Waiting for a background job to finish before the archiver ends.");
        for (auto* slot : {&fRDThr, &fDLThr, &fRKThr, &fFKThr, &fDKThr})
            if (*slot) (*slot)->WaitFor();
    }
    fRepStream.reset();
}

std::string TQor_Arhiver::ConfiguredPort() const {
    std::lock_guard lk(fParams.SettingsLock);
    return fParams.fComPort;
}

// ---------------------------------------------------------------- ports

void TQor_Arhiver::TryOpenCom() {
    std::lock_guard lk(fPortLock);
    TryOpenComLocked();
}

void TQor_Arhiver::WatchPortLocked(const std::string& port) {
    if (fDeviceWatch && port != fWatchedPath) {
        try {
            fDeviceWatch->SetWatchedPath(port);
            fWatchedPath = port;
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
    }
}

void TQor_Arhiver::TryOpenComLocked() {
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

void TQor_Arhiver::DeviceChanged() {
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
    if (fOnDevChange) fOnDevChange();
}

void TQor_Arhiver::PostDeviceChanged() {
    {
        std::lock_guard lk(fLoopMutex);
        fDevChangePending = true;
    }
    fLoopWake.notify_all();
}

void TQor_Arhiver::ClosePort() {
    std::lock_guard lk(fPortLock);
    fComPort->Close();
}

bool TQor_Arhiver::ReopenPort() {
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

bool TQor_Arhiver::PortConnected() const {
    return fComPort->Connected();
}

void TQor_Arhiver::PortHungUp() {
    // On the event thread, which ends after this: the re-check runs on the loop thread.
    fHungUp = true;
    PostDeviceChanged();
}

void TQor_Arhiver::SetBaudRate(std::uint8_t Rate) {
    if (!IsLinkSpeedIndex(Rate)) return;
    fComPort->SetBaudRate(kLinkSpeeds[Rate]);
    if (fOptions.OnSpeedMark) fOptions.OnSpeedMark(Rate);
}

int TQor_Arhiver::BaudRateIndex() const {
    std::lock_guard lk(fLinkLock);
    return fBaudRate;
}

// ---------------------------------------------------------------- loop thread

void TQor_Arhiver::StartRxTimer(int milliseconds) {
    {
        std::lock_guard lk(fLoopMutex);
        fTimerArmed = milliseconds != 0;
        if (fTimerArmed)
            fTimerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    }
    fLoopWake.notify_all();
}

bool TQor_Arhiver::RxTimerArmed() const {
    std::lock_guard lk(fLoopMutex);
    return fTimerArmed;
}

bool TQor_Arhiver::ExpireRxTimerNow() {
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

void TQor_Arhiver::LoopThread() {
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

void TQor_Arhiver::RunGuarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unknown error");
    }
}

void TQor_Arhiver::ReportError(const std::string& text) {
    if (fOptions.OnError) {
        try {
            fOptions.OnError(text);
            return;
        } catch (...) {
        }
    }
    std::cerr << text << std::endl;
}
