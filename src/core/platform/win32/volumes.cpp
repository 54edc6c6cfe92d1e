// Volumes on Windows are drive letters: the place a path lies on is its drive
// root, and removable volumes are the drives that Windows calls removable.
#include "platform/volumes.h"

#include "platform/mount_watch.h"

#include "win32_error.h"

#include <windows.h>

#include <filesystem>

namespace {
class WindowsVolumes final : public VolumeSource {
  public:
    std::vector<std::string> RemovableRoots() override {
        std::vector<std::string> roots;
        wchar_t drives[512] = {};
        const DWORD length = ::GetLogicalDriveStringsW(511, drives);
        if (length == 0 || length > 511) return roots;
        for (const wchar_t* drive = drives; *drive; drive += wcslen(drive) + 1) {
            const wchar_t letter = static_cast<wchar_t>(towupper(drive[0]));
            // A: and B: are floppy drives: asking them without a disk is slow.
            if (letter == L'A' || letter == L'B') continue;
            if (::GetDriveTypeW(drive) != DRIVE_REMOVABLE) continue;
            std::string root = Narrow(drive);
            while (!root.empty() && (root.back() == '\\' || root.back() == '/'))
                root.pop_back();
            roots.push_back(root); // "E:"
        }
        return roots;
    }

    std::unique_ptr<VolumeWatch> WatchChanges(std::function<void()> onChange) override {
        return std::make_unique<MountWatch>(std::move(onChange));
    }

    std::optional<VolumeSize> Size(const std::string& root) override {
        if (root.size() < 2 || root[1] != ':') return std::nullopt;
        const std::wstring drive = Widen(root.substr(0, 2)) + L"\\";
        DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
        // No medium in the drive: the query fails (without a message box).
        const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS);
        const BOOL ok = ::GetDiskFreeSpaceW(drive.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                            &totalClusters);
        ::SetErrorMode(previous);
        if (!ok) return std::nullopt;
        const std::uint64_t cluster = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
        return VolumeSize{totalClusters * cluster, freeClusters * cluster};
    }
};
} // namespace

std::string MountPointOf(const std::string& path) {
    const std::string root = std::filesystem::path(path).root_path().string();
    return root.empty() ? "\\" : root;
}

VolumeSource& SystemVolumes() {
    static WindowsVolumes volumes;
    return volumes;
}
