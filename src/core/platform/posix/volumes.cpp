#include "platform/volumes.h"

#include "platform/mount_watch.h"
#include "platform/posix/sysfs_volumes.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {
// The SCSI peripheral type of a CD or DVD drive, and the block major of such drives.
constexpr std::string_view kScsiTypeRom = "5";
constexpr unsigned kScsiCdromMajor = 11;

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first line of a small sysfs file, without its line end.
std::string FirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool FlagFileSet(const fs::path& path) {
    std::ifstream in(path);
    int value = 0;
    return in >> value && value != 0;
}

class LinuxVolumes final : public VolumeSource {
  public:
    LinuxVolumes(fs::path sysRoot, fs::path mountInfo)
        : sysRoot_(std::move(sysRoot)), mountInfo_(std::move(mountInfo)) {}

    std::vector<std::string> RemovableRoots() override {
        std::vector<std::string> roots;
        for (const MountEntry& mount : ParseMountInfo(ReadWholeFile(mountInfo_)))
            if (IsCardDevice(mount.Major, mount.Minor)) roots.push_back(mount.MountPoint);
        return roots;
    }

    std::unique_ptr<VolumeWatch> WatchChanges(std::function<void()> onChange) override {
        return std::make_unique<MountWatch>(std::move(onChange));
    }

    std::optional<VolumeSize> Size(const std::string& root) override {
        if (root.empty()) return std::nullopt;
        // A folder left behind after its card was pulled would report the size
        // of the file system that holds it (the root file system).
        std::string mountPoint = root;
        while (mountPoint.size() > 1 && mountPoint.back() == '/')
            mountPoint.pop_back();
        const std::vector<MountEntry> mounts = ParseMountInfo(ReadWholeFile(mountInfo_));
        if (std::none_of(mounts.begin(), mounts.end(),
                         [&](const MountEntry& m) { return m.MountPoint == mountPoint; }))
            return std::nullopt;
        struct statvfs info {};
        if (::statvfs(mountPoint.c_str(), &info) != 0) return std::nullopt;
        const auto unit = static_cast<std::uint64_t>(info.f_frsize);
        return VolumeSize{static_cast<std::uint64_t>(info.f_blocks) * unit,
                          static_cast<std::uint64_t>(info.f_bfree) * unit};
    }

  private:
    // Whether the block device major:minor holds a card (see sysfs_volumes.h).
    // Devices without a dev/block entry (tmpfs, network file systems) do not.
    bool IsCardDevice(unsigned major, unsigned minor) const {
        if (major == kScsiCdromMajor) return false;
        std::error_code ec;
        const fs::path device = fs::canonical(
            sysRoot_ / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor)), ec);
        if (ec) return false;
        const fs::path disk = fs::exists(device / "partition", ec) ? device.parent_path() : device;
        const std::string type = FirstLine(disk / "device" / "type");
        if (type == kScsiTypeRom) return false;
        return FlagFileSet(disk / "removable") || type == "SD";
    }

    fs::path sysRoot_;
    fs::path mountInfo_;
};
} // namespace

std::unique_ptr<VolumeSource> MakeSysfsVolumes(fs::path sysRoot, fs::path mountInfo) {
    return std::make_unique<LinuxVolumes>(std::move(sysRoot), std::move(mountInfo));
}

std::string MountPointOf(const std::string& path) {
    return MountPointFromTable(ReadWholeFile("/proc/self/mountinfo"), path);
}

VolumeSource& SystemVolumes() {
    static const std::unique_ptr<VolumeSource> volumes = MakeSysfsVolumes("/sys", "/proc/self/mountinfo");
    return *volumes;
}
