/*
 * Holds the settings dialog's state apart from its window. The constructors copy the values out of
 * TQor_Params under its SettingsLock and fill the port list. The caller edits the public fields or
 * picks a port by name. Accept copies everything back under the lock and saves it.
 */
#include "settings/ArchOptions_model.h"

#include "common/folder_path.h"
#include "common/text.h"

#include <algorithm>
#include <mutex>

TArchOptionsModel::TArchOptionsModel(TQor_Params& aParams, const TOptionsSources& aSources)
    : fParams(aParams), fIsPortPresent(aSources.IsPortPresent) {
    if (aSources.ListPorts) Ports = aSources.ListPorts();
    // Without an IsAdmin source the user counts as no administrator, so AutostartEnabled stays
    // false.
    fIsAdmin = aSources.IsAdmin ? aSources.IsAdmin(aParams.Env()) : false;
    ReadSettings();
}

// This constructor sets no presence check, so OfferPresentPort adds nothing and ChoosePort reports
// every unlisted name as Absent.
TArchOptionsModel::TArchOptionsModel(TQor_Params& aParams, bool aIsAdmin, std::vector<std::string> aPorts)
    : Ports(std::move(aPorts)), fParams(aParams), fIsAdmin(aIsAdmin) {
    ReadSettings();
}

void TArchOptionsModel::OfferPresentPort(const std::string& name) {
    const bool listed = std::any_of(Ports.begin(), Ports.end(),
                                    [&](const std::string& p) { return EqualsIgnoreCase(p, name); });
    // Called before SelectPort, so a present but unlisted configured port such as a virtual port
    // can still be selected.
    if (!listed && !name.empty() && fIsPortPresent && fIsPortPresent(name)) Ports.push_back(name);
}

void TArchOptionsModel::ReadSettings() {
    std::lock_guard lock(fParams.SettingsLock);
    fStoredPort = fParams.fComPort;
    OfferPresentPort(fStoredPort);
    ArchiveDir = fParams.FArchiveDir;
    FreeSpaceText = std::to_string(fParams.FFreeDiskSpace);
    SelectPort(fParams.fComPort);
    Autostart = fParams.fAutoStart;
    AutostartEnabled = fIsAdmin;
    // No match: with fComPort "COM9" unlisted and fComError empty, the hint is shown; with an
    // empty fComPort the hint is shown even when an error is stored.
    if (SelectedPort < 0)
        ErrorText = fParams.fComError.empty() || fParams.fComPort.empty() ? std::string(kChoosePortHint)
                                                                          : fParams.fComError;
}

TArchOptionsModel::TPortChoice TArchOptionsModel::ChoosePort(const std::string& name) {
    if (name.empty()) {
        SelectedPort = -1;
        return TPortChoice::Cleared;
    }
    if (SelectPort(name)) return TPortChoice::Listed;
    const bool present = fIsPortPresent && fIsPortPresent(name);
    // An unlisted name is added whether or not it is present and becomes the last entry, so
    // SelectedPort is Ports.size() - 1.
    Ports.push_back(name);
    SelectedPort = static_cast<int>(Ports.size()) - 1;
    return present ? TPortChoice::Present : TPortChoice::Absent;
}

bool TArchOptionsModel::SelectPort(std::string_view name) {
    // The old selection is cleared first, so a miss leaves none selected.
    SelectedPort = -1;
    for (std::size_t i = 0; i < Ports.size(); ++i) {
        if (EqualsIgnoreCase(Ports[i], name)) {
            SelectedPort = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

std::int32_t FreeSpaceFromText(std::string_view text) {
    std::int32_t n = 0;
    return TryStrToInt(text, n) ? n : kDefaultFreeDiskSpace;
}

void TArchOptionsModel::Accept() {
    std::lock_guard lock(fParams.SettingsLock);
    // An out-of-range index saves as an empty port name, just like -1.
    fParams.fComPort = SelectedPort >= 0 && static_cast<std::size_t>(SelectedPort) < Ports.size()
                           ? Ports[static_cast<std::size_t>(SelectedPort)]
                           : std::string();
    fParams.FFreeDiskSpace = FreeSpaceFromText(FreeSpaceText);
    fParams.fComError.clear();
    fParams.fAutoStart = Autostart;
    std::string dir = WithFolderSeparator(ArchiveDir);
    // A path that differs only in letter case keeps the stored spelling.
    if (!EqualsIgnoreCase(dir, fParams.FArchiveDir)) fParams.FArchiveDir = dir;
    fParams.WriteParams(fIsAdmin);
}
