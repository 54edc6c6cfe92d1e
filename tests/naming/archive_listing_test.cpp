// Listing of archive folders and lookups that ignore letter case, on real
// temporary folders.
#include "archive/archive_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "archive/case_insensitive_path.h"
#include "capabilities.h"
#include "common/user_interface.h"
#include "temp_dir.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {
// Sorted copy, so listings compare regardless of directory order.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Counts ProcessEvents calls, which the listing makes as it goes through the entries.
class CountingUi : public SilentUserInterface {
  public:
    void ProcessEvents() override { ++events; }
    int events = 0;
};

TEST(ArchiveListing, SelectsPartFilesAndDiskFolders) {
    TempDir tmp;
    const fs::path disk = tmp.path() / "ABC_12345678.007";
    for (const char* f : {"0003.txt", "9999.TXT", "x12345.txt", "notes 2011.txt", "etykieta_001.txt",
                          "0003.skt", ".0004.txt", "0005,txt", "0006.,xt"})
        WriteText(disk / f, "x");
    fs::create_directories(disk / "2012");

    std::vector<std::string> list{"left over"};
    CountingUi ui;
    // The pattern may match anywhere in the name: "notes 2011.txt" and "x12345.txt" pass,
    // "etykieta_001.txt" has only three digits, and ".0004.txt" is left out, so names starting
    // with a dot are skipped. The first argument true clears "left over".
    ListFiles(disk.string(), "*.txt", "[0-9]{4}.[t,T][x,X][t,T]", true, list, kListEverything, &ui);
    EXPECT_EQ(Sorted(list),
              (std::vector<std::string>{"0003.txt", "9999.TXT", "notes 2011.txt", "x12345.txt"}));
    EXPECT_EQ(ui.events, 10); // every entry but "." and ".."
    // Inside brackets a comma is an ordinary member: "[t,T]" matches ",".
    ListFiles(disk.string(), "*.*", "[0-9]{4}.[t,T][x,X][t,T]", true, list, kListEverything);
    EXPECT_EQ(std::count(list.begin(), list.end(), "0006.,xt"), 1);

    const fs::path root = tmp.path() / "root";
    for (const char* d : {"ABC_12345678.001", "XABC_12345678.0015", "abc_12345678.001", ".ABC_12345678.002"})
        fs::create_directories(root / d);
    WriteText(root / "DEF_12345678.003", "x"); // a file, not a folder
    // Folders only: the lowercase name fails [A-Z], the dotted one is skipped, DEF is a file, and
    // XABC_12345678.0015 passes because the pattern is found inside it.
    ListFiles(root.string() + "/", "*.*", "[A-Z]{3}_[0-9]{8}\\.[0-9]{3}", true, list, kListFolders);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{"ABC_12345678.001", "XABC_12345678.0015"}));

    // Without clearing the list grows; "*." takes names without an extension.
    ListFiles(root.string(), "*.", "", false, list, kListEverything);
    // Every entry of root has an extension, so nothing is added and the two earlier names stay.
    EXPECT_EQ(list.size(), 2u);
    fs::create_directories(root / "2012");
    ListFiles(root.string(), "*.", "", false, list, kListFolders);
    EXPECT_EQ(list.back(), "2012");

    // A missing folder gives an empty list rather than an error.
    ListFiles((tmp.path() / "missing").string(), "*.*", "", true, list, kListEverything);
    EXPECT_TRUE(list.empty());
}

TEST(ArchiveListing, MasksIgnoreCaseLikeWindows) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.txt", "0003.TXT", true},
        {"*.txt", "0003.txt.bak", false},
        {"*.*", "2012", true},
        {"*.", "2012", true},
        {"*.", "0003.txt", false},
        {"?.txt", "a.txt", true},
        {"ETYKIETA_*.txt", "etykieta_001.TXT", true},
    };
    // Matching ignores letter case, and "*." accepts only names without a dot.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesFileMask(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(ArchiveListing, FindsNamesThatDifferOnlyInCase) {
    TempDir tmp;
    // On a file system that ignores case the lookups below could not be told apart.
    if (!FileNamesAreCaseSensitive(tmp.path())) GTEST_SKIP() << "needs file names that differ by letter case";
    const std::string disk = tmp.dir() + "ABC_12345678.007/";
    WriteText(disk + "ETYKIETA_001.TXT", "x");

    // Each part of the path resolves to the spelling on disk.
    EXPECT_EQ(ResolvePath(tmp.dir() + "abc_12345678.007/etykieta_001.txt"), disk + "ETYKIETA_001.TXT");
    EXPECT_TRUE(FileExistsCI(tmp.dir() + "abc_12345678.007/etykieta_001.txt"));
    EXPECT_TRUE(FolderExists(tmp.dir() + "abc_12345678.007/"));
    EXPECT_FALSE(FileExistsCI(tmp.dir() + "abc_12345678.007/etykieta_002.txt"));
    // A missing tail keeps its case below the last folder found.
    EXPECT_EQ(ResolvePath(tmp.dir() + "abc_12345678.007/2012/02/"), disk + "2012/02/");

    // An exact match wins over a name that differs in case.
    WriteText(disk + "etykieta_001.txt", "x");
    EXPECT_EQ(ResolvePath(disk + "etykieta_001.txt"), disk + "etykieta_001.txt");

    // Folders are created inside the existing folder, not beside it.
    ASSERT_TRUE(ForceDirectories(tmp.dir() + "abc_12345678.007/2012/02/25/"));
    EXPECT_TRUE(fs::is_directory(disk + "2012/02/25"));
    // No lowercase twin of the disk folder was made.
    EXPECT_FALSE(fs::exists(tmp.dir() + "abc_12345678.007"));
    EXPECT_THROW(ForceDirectories(""), std::runtime_error);

    // The source and the target's folder both resolve to the existing spellings.
    RenameFileCI(tmp.dir() + "ABC_12345678.007/ETYKIETA_001.TXT", tmp.dir() + "abc_12345678.007/moved.txt");
    EXPECT_TRUE(fs::exists(disk + "moved.txt"));
    EXPECT_TRUE(DeleteFileCI(tmp.dir() + "abc_12345678.007/MOVED.TXT"));
    // The second delete finds nothing and returns false.
    EXPECT_FALSE(DeleteFileCI(tmp.dir() + "abc_12345678.007/MOVED.TXT"));
}

TEST(ArchiveListing, ReportsFreeSpaceOrFailure) {
    TempDir tmp;
    EXPECT_GT(GetFreeDiskSpace(tmp.dir()), 0);
    // A missing folder or an empty path gives -1 instead of a size.
    EXPECT_EQ(GetFreeDiskSpace(tmp.dir() + "missing/"), -1);
    EXPECT_EQ(GetFreeDiskSpace(""), -1);
}
} // namespace
