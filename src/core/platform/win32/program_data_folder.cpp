#include "platform/program_data_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

std::filesystem::path ProgramDataFolder() {
    // Not the program's own folder: the installer puts the program into
    // Program Files, which a shop's ordinary user may not write to. The local
    // (not roaming) folder, since the archive belongs to this machine's printer.
    PWSTR folder = nullptr;
    std::filesystem::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder && *folder)
        result = std::filesystem::path(folder) / L"Brantovel";
    ::CoTaskMemFree(folder);
    return result;
}
