// A power cut right after a copy reported success must leave the copy whole.
//
// The archive lives on a small ext4 image mounted through a loop device with a
// journal commit interval of ten minutes, so nothing reaches the image unless
// the program pushes it there. The image file is copied the moment the copy
// returns - what a power cut would leave on the disk - and that snapshot is
// mounted in its place (ext4 replays its journal) and checked.
//
// Needs Linux, root and a free loop device; skipped without them.
#ifdef __linux__
#include "tools/folder_copy.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/user_interface.h"
#include "temp_dir.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {
int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

class PowerCutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system image";
        image = tmp.path() / "disk.img";
        mountPoint = tmp.path() / "mnt";
        fs::create_directories(mountPoint);
        if (Shell("truncate -s 128M " + Quoted(image)) != 0 || Shell("mkfs.ext4 -q -F " + Quoted(image)) != 0)
            GTEST_SKIP() << "cannot make an ext4 image (mkfs.ext4 missing?)";
        if (!Mount()) GTEST_SKIP() << "cannot mount a loop device here";
    }
    void TearDown() override {
        if (mounted) Unmount();
    }
    bool Mount() {
        mounted = Shell("mount -o loop,commit=600 " + Quoted(image) + " " + Quoted(mountPoint)) == 0;
        return mounted;
    }
    void Unmount() {
        ASSERT_EQ(Shell("umount " + Quoted(mountPoint)), 0);
        mounted = false;
    }
    // The power goes: what the image holds now is all that is left.
    void CutPower() {
        const fs::path snapshot = tmp.path() / "snapshot.img";
        ASSERT_EQ(Shell("cp --sparse=always " + Quoted(image) + " " + Quoted(snapshot)), 0);
        Unmount(); // the cache of the old mount goes with it
        fs::rename(snapshot, image);
        ASSERT_TRUE(Mount());
    }

    TempDir tmp;
    fs::path image, mountPoint;
    bool mounted = false;
};

TEST_F(PowerCutTest, ACopyThatReportedSuccessIsWholeAfterAPowerCut) {
    // A card and an earlier copy of its disk already lasting on the archive's disk.
    const fs::path card = tmp.path() / "card";
    const fs::path disk = card / "ABC_12345678.001";
    std::vector<fs::path> files;
    for (int day = 1; day <= 4; ++day)
        for (int report = 1; report <= 5; ++report) {
            const std::string name = "000" + std::to_string(report);
            files.push_back(fs::path("2012/02") / ("0" + std::to_string(day)) / (name + ".txt"));
            WriteText(disk / files.back(), std::string(40'000 + day * 100 + report, char('a' + report)));
        }
    files.push_back("ETYKIETA_001.TXT");
    WriteText(disk / files.back(), "label");
    const fs::path archive = mountPoint / "archive";
    const fs::path place = archive / "ABC_12345678.001";
    WriteText(place / "ETYKIETA_001.TXT", "old label");
    WriteText(place / "0009.txt", "a part file still arriving");
    ASSERT_EQ(Shell("sync -f " + Quoted(mountPoint)), 0);

    SilentUserInterface ui;
    ASSERT_TRUE(CopyDiskFolder(disk.string(), archive.string(), ui, card.string())) << ui.errors;
    CutPower();

    for (const fs::path& file : files)
        EXPECT_EQ(ReadText(place / file), ReadText(disk / file)) << file;
    EXPECT_EQ(ReadText(place / "0009.txt"), "a part file still arriving");
}
} // namespace
#endif
