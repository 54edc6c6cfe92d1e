#include "platform/volumes.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Mount points in mountinfo escape blanks, tabs, newlines and backslashes as
// three octal digits after a backslash.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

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

bool IsSameOrBelow(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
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

std::vector<MountEntry> ParseMountInfo(std::string_view mountinfo) {
    std::vector<MountEntry> entries;
    std::istringstream lines{std::string(mountinfo)};
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mount-point options ...
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
        MountEntry entry;
        char colon = 0;
        std::istringstream numbers(device);
        if (!(numbers >> entry.Major >> colon >> entry.Minor) || colon != ':') continue;
        entry.MountPoint = Unescape(mountPoint);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string MountPointFromTable(std::string_view mountinfo, const std::string& path) {
    std::string best = "/";
    for (const MountEntry& mount : ParseMountInfo(mountinfo))
        if (mount.MountPoint.size() > best.size() && IsSameOrBelow(path, mount.MountPoint))
            best = mount.MountPoint;
    return best;
}

std::string MountPointOf(const std::string& path) {
    return MountPointFromTable(ReadWholeFile("/proc/self/mountinfo"), path);
}

VolumeSource& SystemVolumes() {
    static LinuxVolumes volumes;
    return volumes;
}
