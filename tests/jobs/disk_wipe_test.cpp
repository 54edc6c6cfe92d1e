// Job 1: remove a disk folder, recreate it empty, make it the current disk.
#include "job_fixture.h"

#include <limits>

namespace fs = std::filesystem;

// Fixture for the disk removal job. Every record it builds names disk 7, whose folder in the
// archive is diskDir, ABC_12345678.007.
class DiskWipeTest : public JobTest {
  protected:
    // The fixed DiskNumber 7 matches the ".007" suffix of diskDir, so a record refers to a
    // different disk only when a test changes the number by hand.
    TthrRemoveDirectoryParams Record(const std::string& directory) {
        return TthrRemoveDirectoryParams{.Directory = directory, .CashRegister = kPrinter, .DiskNumber = 7};
    }
    // Sets a current disk other than disk 7, so the tests can tell whether the job replaced the
    // current disk or left it alone.
    void SetCurrentDisk(const std::string& dir, int number) {
        params.fCurrentDiskDir = dir;
        params.fCurrentCashRegister = "XYZ 00000001";
        params.fCurrentDiskNumber = number;
    }
};

TEST_F(DiskWipeTest, RemovesTheFolderRecreatesItEmptyAndMakesItCurrent) {
    WriteKeyedFile(diskDir + "2012/02/25/0001.txt", "old report");
    WriteText(diskDir + "0002.txt", "old part");
    // The current disk points elsewhere beforehand, so the checks below show the job took the
    // folder, register and number from the record.
    SetCurrentDisk(archive + "XYZ_00000001.001/", 1);

    auto record = Record(diskDir);
    EXPECT_EQ(Run(record), kResultDone);
    EXPECT_TRUE(fs::is_directory(diskDir));
    // The nested dated tree and the loose part file are both gone.
    EXPECT_TRUE(fs::is_empty(diskDir));
    EXPECT_EQ(params.fCurrentDiskDir, diskDir);
    EXPECT_EQ(params.fCurrentCashRegister, kPrinter);
    EXPECT_EQ(params.fCurrentDiskNumber, 7);
}

TEST_F(DiskWipeTest, FindsTheFolderWhateverItsLetterCase) {
    // Only a lower-case copy of the disk folder exists. Where the file system tells case apart,
    // the job must still find it from diskDir's upper-case name.
    WriteText(archive + "abc_12345678.007/0001.txt", "old part");
    auto record = Record(diskDir);
    EXPECT_EQ(Run(record), kResultDone);
    EXPECT_FALSE(fs::exists(archive + "abc_12345678.007/0001.txt"));
}

TEST_F(DiskWipeTest, FailedDeletionGives1AndLeavesTheCurrentDisk) {
    // A plain file sits at the disk folder's path, so the folder can be neither removed nor
    // recreated.
    WriteText(archive + "ABC_12345678.007", "a file where the folder should be");
    SetCurrentDisk(archive + "XYZ_00000001.001/", 1);
    auto record = Record(diskDir);
    EXPECT_EQ(Run(record), kResultFailed);
    EXPECT_TRUE(fs::is_regular_file(archive + "ABC_12345678.007"));
    // A failed job leaves every current-disk setting as it was.
    EXPECT_EQ(params.fCurrentDiskDir, archive + "XYZ_00000001.001/");
    EXPECT_EQ(params.fCurrentDiskNumber, 1);
}

TEST_F(DiskWipeTest, NotEnoughFreeSpaceGives2AfterTheDeletion) {
    WriteText(diskDir + "0001.txt", "old part");
    SetCurrentDisk(archive + "XYZ_00000001.001/", 1);
    auto record = Record(diskDir);
    record.DiskSize = std::numeric_limits<std::int32_t>::max(); // 2.1e15 bytes, formed in 64 bits
    // Free space is checked after the deletion, so the folder is already gone. It is not recreated
    // and not made current.
    EXPECT_EQ(Run(record), kResultNoSpace);
    EXPECT_FALSE(fs::exists(diskDir));
    EXPECT_EQ(params.fCurrentDiskDir, archive + "XYZ_00000001.001/");
}

// The folder comes from a handler; whatever it holds, nothing outside the
// archive's own disk folder is removed.
TEST_F(DiskWipeTest, NeverDeletesAnythingButTheDiskFolderInsideTheArchive) {
    const std::string outside = temp.dir() + "ABC_12345678.007/";
    WriteText(outside + "keep.txt", "not the archive's");
    WriteText(archive + "keep.txt", "the archive's own file");
    WriteText(diskDir + "keep.txt", "disk 7");
    // Each of these folders must be refused before anything is deleted.
    const std::string cases[] = {
        outside,                          // right name, wrong place
        archive + "../ABC_12345678.007/", // climbs out of the archive
        archive,                          // the archive itself
        archive + "ABC_12345678.008/../", // resolves to the archive
        diskDir + "2012/",                // below the disk folder
        "",                               // nothing
    };
    for (const std::string& dir : cases) {
        auto record = Record(dir);
        EXPECT_EQ(Run(record), kResultFailed) << dir;
    }
    auto mismatched = Record(diskDir);
    // The register and folder agree, but the folder's ".007" suffix does not match disk 8, so the
    // job refuses it as well.
    mismatched.DiskNumber = 8; // the folder is not this disk's
    EXPECT_EQ(Run(mismatched), kResultFailed);

    // The three marker files show that no case above deleted anything, including the real disk
    // folder.
    EXPECT_TRUE(fs::exists(outside + "keep.txt"));
    EXPECT_TRUE(fs::exists(archive + "keep.txt"));
    EXPECT_TRUE(fs::exists(diskDir + "keep.txt"));
}
