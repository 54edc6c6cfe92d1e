#include "platform/volumes.h"

#include "win32_error.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>

namespace {
// Drive roots as the system lists them ("F:\"), kept when the drive is
// removable and not A: or B:.
class WindowsDrives final : public VolumeSource {
  public:
    std::vector<std::string> RemovableRoots() override {
        std::vector<std::string> roots;
        wchar_t buffer[4 * 26 + 2] = {};
        const DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(std::size(buffer) - 1), buffer);
        if (length == 0 || length >= std::size(buffer)) return roots;
        for (const wchar_t* root = buffer; *root != L'\0'; root += std::wcslen(root) + 1) {
            const wchar_t letter = static_cast<wchar_t>(std::towupper(root[0]));
            if (letter == L'A' || letter == L'B' || ::GetDriveTypeW(root) != DRIVE_REMOVABLE) continue;
            std::string text = Narrow(root);
            text[0] = static_cast<char>(letter);
            roots.push_back(text);
        }
        return roots;
    }

    std::optional<VolumeSize> Size(const std::string& root) override {
        if (root.empty()) return std::nullopt;
        std::string path = root;
        for (char& c : path)
            if (c == '/') c = '\\';
        if (path.back() != '\\') path += '\\';
        DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
        // No critical-error prompt for a reader without a card.
        const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS);
        const BOOL ok = ::GetDiskFreeSpaceW(Widen(path).c_str(), &sectorsPerCluster, &bytesPerSector,
                                            &freeClusters, &totalClusters);
        ::SetErrorMode(previous);
        if (!ok) return std::nullopt;
        const std::uint64_t cluster = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
        return VolumeSize{cluster * totalClusters, cluster * freeClusters};
    }
};
} // namespace

std::string MountPointOf(const std::string& path) {
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(Widen(path).c_str(), volume, MAX_PATH + 1)) return path.substr(0, 3);
    return Narrow(volume);
}

VolumeSource& SystemVolumes() {
    static WindowsDrives drives;
    return drives;
}
