#include "host/archiver_host.h"

#include "archive/archive_lock.h"
#include "common/folder_path.h"
#include "common/text.h"
#include "platform/priority.h"

#include <sstream>
#include <vector>

namespace {
constexpr std::string_view kNoArchiveFolder = "Brak dostępu do folderu archiwizacji.";
constexpr std::string_view kTitlePrefix = "Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU ver.";
} // namespace

TArchiverHost::TArchiverHost(TArchiverHostSetup setup, UserInterface& ui) : fEvents(std::move(setup.Events)) {
    Start(setup, ui);
}

TArchiverHost::~TArchiverHost() {
    {
        std::lock_guard lk(fLiveLock);
        fLive = nullptr;
    }
    fArch.reset();
    fArchiveLock.reset();
    fParams.reset();
}

void TArchiverHost::Start(TArchiverHostSetup& setup, UserInterface& ui) {
    // Where the system allows it; threads started later (the port's, the
    // jobs') run at the process's priority too.
    if (setup.HighPriority) RaiseProcessPriority();
    std::string archiveDir;
    try {
        fParams = std::make_unique<TQor_Params>(std::move(setup.Settings));
        std::lock_guard lk(fParams->SettingsLock);
        if (!setup.PortForRun.empty()) fParams->OverrideForRun(&TQor_Params::fComPort, setup.PortForRun);
        if (!setup.ArchiveForRun.empty())
            fParams->OverrideForRun(&TQor_Params::FArchiveDir, WithFolderSeparator(setup.ArchiveForRun));
        archiveDir = fParams->FArchiveDir;
        fLastPortError = fParams->fComError;
    } catch (const std::exception& e) {
        fParams.reset();
        fOutcome = TOutcome::Failed;
        ui.ShowError(e.what());
        return;
    }
    // Before the archiver: it reopens a part file below the archive folder and
    // opens the port, which it may do only when the folder is there and no
    // other process serves it.
    if (!fParams->EnsureDefaultArchiveFolder()) {
        fOutcome = TOutcome::NoArchiveFolder;
        ui.ShowError(std::string(kNoArchiveFolder));
        return;
    }
    try {
        fArchiveLock = TArchiveLock::Take(archiveDir, setup.Holder);
    } catch (const EArchiveBusy& e) {
        fOutcome = TOutcome::ArchiveBusy;
        ui.ShowError(e.what());
        return;
    } catch (const std::exception& e) {
        fOutcome = TOutcome::Failed;
        ui.ShowError(e.what());
        return;
    }
    try {
        fArch = std::make_unique<TQor_Arhiver>(*fParams, BindArchiverEvents(std::move(setup.Archiver)));
    } catch (const std::exception& e) {
        fArch.reset();
        fArchiveLock.reset();
        fOutcome = TOutcome::Failed;
        ui.ShowError(e.what());
        return;
    }
    {
        std::lock_guard lk(fLiveLock);
        fLive = fArch.get();
    }
    fOutcome = TOutcome::Serving;
    TellPortError();
}

TQor_ArhiverOptions TArchiverHost::BindArchiverEvents(TQor_ArhiverOptions o) {
    // The archiver is freed before this object, so `this` outlives every caller.
    o.OnNewState = [this](int aNewState) { SetState(aNewState); };
    o.OnSpeedMark = [this](int aIndex) {
        if (fEvents.OnSpeedMark) fEvents.OnSpeedMark(aIndex);
    };
    o.OnDevChange = [this] { DeviceChecked(); };
    // Left empty, the archiver's own defaults hold (errors on stderr, no trace).
    o.OnError = fEvents.OnError;
    o.Trace = fEvents.Trace;
    return o;
}

void TArchiverHost::SetState(int aState) {
    fState.store(aState, std::memory_order_release);
    if (fEvents.OnNewState) fEvents.OnNewState(aState);
}

void TArchiverHost::DeviceChecked() {
    bool known = false, open = false;
    {
        std::lock_guard lk(fLiveLock);
        if (fLive) {
            known = true;
            open = fLive->PortConnected();
        }
    }
    if (!known) return; // while the archiver is being built or freed
    // The printer's link state is not reset: the icon stays grey until it rises again.
    if (!open) SetState(kStateGrey);
    if (fEvents.OnDevChange) fEvents.OnDevChange(open);
    TellPortError();
}

void TArchiverHost::TellPortError() {
    if (!fParams) return;
    std::string text;
    {
        std::lock_guard settings(fParams->SettingsLock);
        text = fParams->fComError;
    }
    {
        std::lock_guard lk(fPortErrorLock);
        if (text == fLastPortError) return;
        fLastPortError = text;
    }
    if (!text.empty() && fEvents.OnPortError) fEvents.OnPortError(text);
}

bool TArchiverHost::PortConnected() const {
    return fArch && fArch->PortConnected();
}

std::string TArchiverHost::PortName() const {
    if (!fParams) return {};
    std::lock_guard lk(fParams->SettingsLock);
    return fParams->fComPort;
}

std::string TArchiverHost::ArchiveDir() const {
    if (!fParams) return {};
    std::lock_guard lk(fParams->SettingsLock);
    return fParams->FArchiveDir;
}

bool TArchiverHost::PortChoiceNeeded() const {
    return fParams && PortName().empty();
}

bool TArchiverHost::SettingsChanged() {
    if (!fArch) return false;
    const bool open = fArch->ReopenPort();
    if (!open) SetState(kStateGrey);
    TellPortError();
    return open;
}

void TArchiverHost::SetBaudRate(int aIndex) {
    if (fArch && aIndex >= 0 && aIndex < SpeedCount()) fArch->SetBaudRate(static_cast<std::uint8_t>(aIndex));
}

std::string TArchiverHost::VersionText() {
    // The build's version, missing numbers as 0.
    std::vector<std::string> parts;
    std::istringstream in(BRANTOVEL_VERSION);
    for (std::string part; std::getline(in, part, '.');)
        parts.push_back(part);
    parts.resize(4, "0");
    return parts[0] + '.' + parts[1] + '.' + parts[2] + '.' + parts[3];
}

std::string TArchiverHost::Title() {
    return std::string(kTitlePrefix) + VersionText();
}

std::string TArchiverHost::SpeedName(int aIndex) {
    if (aIndex < 0 || aIndex >= SpeedCount()) return "?";
    return std::to_string(BaudRateValue(kLinkSpeeds[aIndex]));
}
