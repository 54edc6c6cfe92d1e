#include "settings/ArchOptions_model.h"

#include "common/text.h"

#include <mutex>

TArchOptionsModel::TArchOptionsModel(TQor_Params& aParams, bool aIsAdmin, std::vector<std::string> aPorts)
    : Ports(std::move(aPorts)), fParams(aParams), fIsAdmin(aIsAdmin) {
    std::lock_guard lock(fParams.SettingsLock);
    ArchiveDir = fParams.FArchiveDir;
    FreeSpaceText = std::to_string(fParams.FFreeDiskSpace);
    SelectPort(fParams.fComPort);
    Autostart = fParams.fAutoStart;
    AutostartEnabled = fIsAdmin;
    if (SelectedPort < 0)
        ErrorText = fParams.fComError.empty() || fParams.fComPort.empty() ? std::string(kChoosePortHint)
                                                                          : fParams.fComError;
}

bool TArchOptionsModel::SelectPort(std::string_view name) {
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
    fParams.fComPort = SelectedPort >= 0 && static_cast<std::size_t>(SelectedPort) < Ports.size()
                           ? Ports[static_cast<std::size_t>(SelectedPort)]
                           : std::string();
    fParams.FFreeDiskSpace = FreeSpaceFromText(FreeSpaceText);
    fParams.fComError.clear();
    fParams.fAutoStart = Autostart;
    std::string dir = AddLastChar(ArchiveDir, '/');
    if (!EqualsIgnoreCase(dir, fParams.FArchiveDir)) fParams.FArchiveDir = dir;
    fParams.WriteParams(fIsAdmin);
}
