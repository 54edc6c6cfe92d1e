#include "platform/volumes.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {
std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FlagFileSet(const fs::path& path) {
    std::ifstream in(path);
    int value = 0;
    return in >> value && value != 0;
}

// Whether the block device major:minor, or the disk it is a partition of, is
// removable. Devices without a /sys/dev/block entry (tmpfs, network file
// systems, loop files) are not.
bool IsRemovableDevice(unsigned major, unsigned minor) {
    std::error_code ec;
    const fs::path device =
        fs::canonical(fs::path("/sys/dev/block") / (std::to_string(major) + ":" + std::to_string(minor)), ec);
    if (ec) return false;
    if (FlagFileSet(device / "removable")) return true;
    return fs::exists(device / "partition", ec) && FlagFileSet(device.parent_path() / "removable");
}

class LinuxVolumes final : public VolumeSource {
  public:
    std::vector<std::string> RemovableRoots() override {
        std::vector<std::string> roots;
        for (const MountEntry& mount : ParseMountInfo(ReadWholeFile("/proc/self/mountinfo")))
            if (IsRemovableDevice(mount.Major, mount.Minor)) roots.push_back(mount.MountPoint);
        return roots;
    }

    std::optional<VolumeSize> Size(const std::string& root) override {
        if (root.empty()) return std::nullopt;
        struct statvfs info {};
        if (::statvfs(root.c_str(), &info) != 0) return std::nullopt;
        const auto unit = static_cast<std::uint64_t>(info.f_frsize);
        return VolumeSize{static_cast<std::uint64_t>(info.f_blocks) * unit,
                          static_cast<std::uint64_t>(info.f_bfree) * unit};
    }
};
} // namespace

std::string MountPointOf(const std::string& path) {
    return MountPointFromTable(ReadWholeFile("/proc/self/mountinfo"), path);
}

VolumeSource& SystemVolumes() {
    static LinuxVolumes volumes;
    return volumes;
}
