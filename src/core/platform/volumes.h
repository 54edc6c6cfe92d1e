#pragma once
// Volumes: the mount point that holds a path, and the removable volumes a
// person can plug in (SD cards, USB sticks).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Sizes of a mounted file system in bytes.
struct VolumeSize {
    std::uint64_t Total = 0;
    std::uint64_t Free = 0; // every free byte, including those kept for the administrator
};

// A running watch for volumes coming and going; it stops when destroyed.
class VolumeWatch {
  public:
    virtual ~VolumeWatch() = default;
};

// A replaceable source of removable volumes, so that the copy tools can be
// driven over ordinary folders in tests.
class VolumeSource {
  public:
    virtual ~VolumeSource() = default;
    // Calls `onChange`, on a thread of the watch's own, whenever volumes may
    // have been mounted or unmounted, until the returned watch is destroyed.
    virtual std::unique_ptr<VolumeWatch> WatchChanges(std::function<void()> onChange) = 0;
    // The roots (mount points, no trailing '/') of the mounted removable
    // volumes, in the order the system lists them.
    virtual std::vector<std::string> RemovableRoots() = 0;
    // The sizes of the volume mounted at `root`; nothing when no medium is
    // there (or the root is not a mount point any more).
    virtual std::optional<VolumeSize> Size(const std::string& root) = 0;
};

// The system's volumes: mounted file systems whose block device, or the disk
// that device is a partition of, is marked removable by the kernel.
VolumeSource& SystemVolumes();

// The mount point of the file system that holds `path` (an absolute path,
// symbolic links already resolved): the longest mount point that is `path`
// or one of its parent folders. "/" when nothing better is known.
std::string MountPointOf(const std::string& path);

// The same lookup over the text of a mountinfo table (one mount per line, the
// mount point in the fifth field, with "\040"-style escapes); split out so
// that the parsing can be checked against chosen tables.
std::string MountPointFromTable(std::string_view mountinfo, const std::string& path);

// One line of a mountinfo table: the device number and where it is mounted.
struct MountEntry {
    unsigned Major = 0;
    unsigned Minor = 0;
    std::string MountPoint;
};
std::vector<MountEntry> ParseMountInfo(std::string_view mountinfo);
