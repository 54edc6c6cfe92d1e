// Which mounted volumes are cards, over a sysfs tree and mount table made in a
// temporary folder the way the kernel lays them out.
#include "platform/posix/sysfs_volumes.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

class SysfsVolumesTest : public ::testing::Test {
  protected:
    // A block device: its folder below devices/ with the given files, and its
    // dev/block/MAJOR:MINOR link.
    fs::path Device(const std::string& path, const std::string& number,
                    std::vector<std::pair<std::string, std::string>> files) {
        const fs::path folder = tmp.path() / "sys" / "devices" / path;
        fs::create_directories(folder);
        for (const auto& [name, text] : files) {
            fs::create_directories((folder / name).parent_path());
            std::ofstream(folder / name) << text << '\n';
        }
        fs::create_directories(tmp.path() / "sys" / "dev" / "block");
        fs::create_symlink(fs::path("../../devices") / path, tmp.path() / "sys" / "dev" / "block" / number);
        return folder;
    }
    // A mount of device `number` on a folder of the temporary tree.
    std::string Mount(const std::string& number, const std::string& name) {
        const fs::path point = tmp.path() / "media" / name;
        fs::create_directories(point);
        table += std::to_string(40 + lines++) + " 25 " + number + " / " + point.string() +
                 " rw,nosuid - vfat /dev/x rw\n";
        return point.string();
    }
    std::unique_ptr<VolumeSource> Volumes() {
        std::ofstream(tmp.path() / "mountinfo") << table;
        return MakeSysfsVolumes(tmp.path() / "sys", tmp.path() / "mountinfo");
    }

    TempDir tmp;
    std::string table;
    int lines = 0;
};

// A laptop's SD slot reports its cards as not removable, so they were never
// listed; a DVD drive is removable but no card.
TEST_F(SysfsVolumesTest, CardsInEveryReaderAndNothingElse) {
    Device("usb/sdb", "8:16", {{"removable", "1"}, {"device/type", "0"}});
    Device("usb/sdb/sdb1", "8:17", {{"partition", "1"}});
    Device("mmc/mmc0:0001/block/mmcblk0", "179:0", {{"removable", "0"}, {"device/type", "SD"}});
    Device("mmc/mmc0:0001/block/mmcblk0/mmcblk0p1", "179:1", {{"partition", "1"}});
    Device("mmc/mmc1:0001/block/mmcblk1", "179:8", {{"removable", "0"}, {"device/type", "MMC"}});
    Device("mmc/mmc1:0001/block/mmcblk1/mmcblk1p1", "179:9", {{"partition", "1"}});
    Device("ata/sr0", "11:0", {{"removable", "1"}, {"device/type", "5"}});
    Device("usb2/sr1", "8:32", {{"removable", "1"}, {"device/type", "5"}}); // an optical drive seen as a disk
    Device("sata/sda", "8:0", {{"removable", "0"}, {"device/type", "0"}});
    Device("sata/sda/sda1", "8:1", {{"partition", "1"}});

    const std::string stick = Mount("8:17", "STICK");
    const std::string sdSlot = Mount("179:1", "CARD");
    Mount("179:9", "EMMC"); // built-in storage on the same bus
    Mount("11:0", "DVD");   // a DVD of several gigabytes
    Mount("8:32", "DVD2");
    Mount("8:1", "DATA");   // a fixed disk
    Mount("0:45", "TMPFS"); // no block device at all
    EXPECT_EQ(Volumes()->RemovableRoots(), (std::vector<std::string>{stick, sdSlot}));
}

// A folder left behind after its card was pulled reported the size of the
// file system that holds it; only a mount point has a size.
TEST_F(SysfsVolumesTest, OnlyAMountPointHasASize) {
    Device("usb/sdb", "8:16", {{"removable", "1"}});
    const std::string card = Mount("8:16", "CARD");
    const fs::path left = tmp.path() / "media" / "PULLED";
    fs::create_directories(left);
    auto volumes = Volumes();
    EXPECT_TRUE(volumes->Size(card));
    EXPECT_TRUE(volumes->Size(card + "/")) << "the copy tools give roots with a trailing '/'";
    EXPECT_FALSE(volumes->Size(left.string()));
    EXPECT_FALSE(volumes->Size((tmp.path() / "media" / "MISSING").string()));
}
} // namespace
