// Copying a stored disk folder, on real temporary folders.
#include "tools/folder_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#ifdef __linux__
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "capabilities.h"
#include "common/folder_path.h"
#include "common/user_interface.h"
#include "platform/file_copy.h"
#include "platform/volumes.h"
#include "temp_dir.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {
class RecordingUi : public SilentUserInterface {
  public:
    explicit RecordingUi(bool answer = true) : SilentUserInterface(answer) {}
    bool Confirm(const std::string& text) override {
        ++confirmations;
        return SilentUserInterface::Confirm(text);
    }
    bool CopyProgress(const CopyProgressInfo& p) override {
        lastDone = p.FilesDone;
        lastTotal = p.FilesTotal;
        lastBytes = p.BytesDone;
        lastBytesTotal = p.BytesTotal;
        return p.FilesDone < cancelAfter;
    }
    int confirmations = 0;
    std::uint64_t lastDone = 0, lastTotal = 0, lastBytes = 0, lastBytesTotal = 0;
    std::uint64_t cancelAfter = UINT64_MAX;
};

// A disk folder as the archive holds it while a report is still arriving.
class CopyDiskFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = tmp.path() / "media/sd/ABC_12345678.001";
        WriteText(source / "0003.txt", "part");
        WriteText(source / "0003.skt", "key");
        WriteText(source / "notes 2011.txt", "notes");
        WriteText(source / "żółw 2011.txt", "turtle"); // key file: its first five characters + "skt"
        WriteText(source / "żółw skt", "turtle key");
        WriteText(source / "etykieta_001.txt", "label");
        WriteText(source / "etykieta_001.skt", "label key");
        WriteText(source / "2012/02/25/0025.txt", "report 25");
        WriteText(source / "2012/02/25/0025.skt", "key 25");
        target = tmp.dir() + "deep/new/Archive/";
        // The temporary folder plays the drive (a card's mount point).
        place = fs::path(target) / "media/sd/ABC_12345678.001";
    }
    bool Copy(const std::string& from, const std::string& to, UserInterface& ui) {
        return CopyDiskFolder(from, to, ui, tmp.dir());
    }
    std::string Source() const { return source.string() + "/"; }

    TempDir tmp;
    fs::path source, place;
    std::string target;
};

TEST_F(CopyDiskFolderTest, LeavesPartFilesOutCreatesTargetAndCopiesTheTree) {
    if (!NarrowFileNamesAreUtf8()) GTEST_SKIP() << "needs UTF-8 file names (\"żółw 2011.txt\")";
    RecordingUi ui;
    ASSERT_TRUE(Copy(Source(), target, ui)) << ui.errors;
    EXPECT_EQ(ui.errors, "");

    // Part files (any name holding four digits, a character and "txt") and
    // their key files stay where they are and are not copied.
    for (const char* partFile : {"0003.txt", "0003.skt", "notes 2011.txt", "żółw 2011.txt", "żółw skt"}) {
        EXPECT_TRUE(fs::exists(source / partFile)) << partFile;
        EXPECT_FALSE(fs::exists(place / partFile)) << partFile;
    }
    EXPECT_EQ(ReadText(source / "0003.txt"), "part");
    EXPECT_EQ(ReadText(place / "etykieta_001.txt"), "label");
    EXPECT_EQ(ReadText(place / "etykieta_001.skt"), "label key");
    EXPECT_EQ(ReadText(place / "2012/02/25/0025.txt"), "report 25");
    EXPECT_EQ(ReadText(place / "2012/02/25/0025.skt"), "key 25");
    EXPECT_EQ(ui.lastDone, 4u);
    EXPECT_EQ(ui.lastTotal, 4u);
    EXPECT_EQ(ui.lastBytes, ui.lastBytesTotal);
    EXPECT_EQ(ui.lastBytesTotal, std::string("labellabel keyreport 25key 25").size());
    EXPECT_EQ(ui.confirmations, 0); // nothing to replace yet
}

TEST_F(CopyDiskFolderTest, LeavesOutTheTemporaryFilesOfWritesACrashCutOff) {
    if (!NarrowFileNamesAreUtf8()) GTEST_SKIP() << "needs UTF-8 file names (\"żółw skt\")";
    const char* leftovers[] = {"etykieta_001.skt.0123456789abcdef12.tmp",
                               "2012/02/25/0025.skt.fedcba98765432100.tmp"};
    for (const char* name : leftovers)
        WriteText(source / name, "half a key");
    WriteText(source / "notes.tmp", "a file of the user's"); // not a write's temporary file
    RecordingUi ui;
    ASSERT_TRUE(Copy(Source(), target, ui)) << ui.errors;
    for (const char* name : leftovers)
        EXPECT_FALSE(fs::exists(place / name)) << name;
    EXPECT_EQ(ReadText(place / "notes.tmp"), "a file of the user's");
    EXPECT_EQ(ui.lastTotal, 5u);
}

TEST_F(CopyDiskFolderTest, SecondCopyReplacesTheFirstInsteadOfNesting) {
    RecordingUi ui;
    ASSERT_TRUE(Copy(Source(), target, ui));
    WriteText(place / "stale.txt", "only in the old copy");
    WriteText(source / "etykieta_001.txt", "label v2");

    ASSERT_TRUE(Copy(Source(), target, ui)) << ui.errors;
    EXPECT_EQ(ui.confirmations, 1);
    EXPECT_FALSE(fs::exists(place / "stale.txt"));
    EXPECT_FALSE(fs::exists(place / "ABC_12345678.001"));
    EXPECT_EQ(ReadText(place / "etykieta_001.txt"), "label v2");
}

TEST_F(CopyDiskFolderTest, FoldersAreFoundWhateverTheLetterCaseGiven) {
    if (!FileNamesAreCaseSensitive(tmp.path())) GTEST_SKIP() << "needs file names that differ by letter case";
    // The target exists already, written in other letters: the copy goes into
    // it rather than into a second folder beside it, and replaces the earlier copy.
    fs::create_directories(target);
    WriteText(place / "stale.txt", "only in the old copy");
    RecordingUi ui;
    const std::string source = tmp.dir() + "MEDIA/SD/abc_12345678.001/";
    ASSERT_TRUE(Copy(source, tmp.dir() + "deep/NEW/archive/", ui)) << ui.errors;
    EXPECT_FALSE(fs::exists(place / "0003.txt"));
    EXPECT_EQ(ReadText(place / "etykieta_001.txt"), "label");
    EXPECT_FALSE(fs::exists(place / "stale.txt"));
    EXPECT_EQ(ui.confirmations, 1);
    EXPECT_FALSE(fs::exists(tmp.path() / "deep/NEW"));
}

TEST_F(CopyDiskFolderTest, DeclinedDeletionStopsTheCopy) {
    RecordingUi yes;
    ASSERT_TRUE(Copy(Source(), target, yes));
    WriteText(source / "etykieta_002.txt", "new label");

    RecordingUi no(false);
    EXPECT_FALSE(Copy(Source(), target, no));
    EXPECT_EQ(no.errors, "Nieudana próba wyczyścienia folderu.\n");
    EXPECT_TRUE(fs::exists(place / "etykieta_001.txt")); // the earlier copy stays whole
    EXPECT_FALSE(fs::exists(place / "etykieta_002.txt"));
}

// Whatever stops a copy, the earlier copy stays whole and nothing half-made
// stands under its name or beside it.
TEST_F(CopyDiskFolderTest, AFailedCopyLeavesTheEarlierCopyWhole) {
    RecordingUi first;
    ASSERT_TRUE(Copy(Source(), target, first));
    WriteText(source / "etykieta_001.txt", "label v2");
    WriteText(source / "2012/02/26/0026.txt", "report 26");
    const fs::path moved = tmp.path() / "moved";

    struct Case {
        const char* why;
        std::uint64_t cancelAfter;   // the person cancels after that many files
        std::uint64_t pullCardAfter; // a file not copied yet vanishes then
        const char* source;          // empty: the disk folder of the fixture
    };
    for (const Case& c : {Case{"cancelled", 1, UINT64_MAX, ""}, Case{"card pulled", UINT64_MAX, 1, ""},
                          Case{"missing source", UINT64_MAX, UINT64_MAX, "media/sd/ABC_12345678.002/"}}) {
        SCOPED_TRACE(c.why);
        struct PullingUi : RecordingUi {
            std::uint64_t pullAfter = UINT64_MAX;
            fs::path file, to;
            bool CopyProgress(const CopyProgressInfo& p) override {
                if (p.FilesDone == pullAfter) fs::rename(file, to);
                return RecordingUi::CopyProgress(p);
            }
        } ui;
        ui.cancelAfter = c.cancelAfter;
        ui.pullAfter = c.pullCardAfter;
        ui.file = source; // the whole card goes
        ui.to = moved;
        EXPECT_FALSE(Copy(*c.source ? tmp.dir() + c.source : Source(), target, ui));
        EXPECT_EQ(ui.errors, "Zawartość dysku nie została skopiowana.\n");
        EXPECT_EQ(ReadText(place / "etykieta_001.txt"), "label");
        EXPECT_EQ(ReadText(place / "2012/02/25/0025.txt"), "report 25");
        EXPECT_FALSE(fs::exists(place / "2012/02/26"));
        EXPECT_EQ(std::distance(fs::directory_iterator(place.parent_path()), fs::directory_iterator()), 1)
            << "a staging folder was left";
        if (fs::exists(moved)) fs::rename(moved, ui.file);
    }
    // A missing source is found before anything is created.
    RecordingUi ui;
    EXPECT_FALSE(Copy(tmp.dir() + "media/sd/ABC_12345678.002/", tmp.dir() + "fresh/", ui));
    EXPECT_FALSE(fs::exists(tmp.path() / "fresh"));
}

// A card's links would carry paths out of the archive into it, and the
// archiver would later write through them; a FIFO would hang the copy.
// Nothing but folders and regular files is copied, and the copy says which
// entry stopped it.
TEST_F(CopyDiskFolderTest, RefusesLinksAndSpecialFiles) {
    if (!CanLinkFolders(tmp.path())) GTEST_SKIP() << "needs symbolic links to folders";
    const fs::path outside = tmp.path() / "outside";
    WriteText(outside / "secret", "not for the archive");
    struct Case {
        const char* why;
        fs::path entry; // below the source
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"folder link", "2024", [&](const fs::path& p) { fs::create_directory_symlink(outside, p); }},
        {"file link", "2012/02/25/0026.txt",
         [&](const fs::path& p) { fs::create_symlink(outside / "secret", p); }},
        {"fifo", "2012/02/25/0027.txt", [](const fs::path& p) { ASSERT_TRUE(MakeFifo(p)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        c.make(source / c.entry);
        RecordingUi ui;
        EXPECT_FALSE(Copy(Source(), target, ui));
        EXPECT_EQ(ui.errors, "Zawartość dysku nie została skopiowana.\nŹródło zawiera dowiązanie lub plik "
                             "specjalny: " +
                                 (source / c.entry).string() + "\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(place))) << "nothing stands under the final name";
        fs::remove(source / c.entry);
    }
    // A disk folder that is itself a link is no disk folder.
    fs::create_directory_symlink(outside, tmp.path() / "media/sd/ABC_12345678.002");
    RecordingUi ui;
    EXPECT_FALSE(Copy(tmp.dir() + "media/sd/ABC_12345678.002", target, ui));
    EXPECT_EQ(ui.errors, "Zawartość dysku nie została skopiowana.\n");
    EXPECT_EQ(ReadText(outside / "secret"), "not for the archive");
}

// A copy into the archive over the printer's current disk keeps the part file
// there: its blocks were acknowledged to the printer. The card's own part
// files are left out as always.
TEST_F(CopyDiskFolderTest, KeepsTheLivePartFileOfTheDiskItReplaces) {
    WriteText(place / "0007.txt", "blocks the printer was told are stored");
    WriteText(place / "etykieta_001.txt", "old label");
    RecordingUi ui;
    ASSERT_TRUE(Copy(Source(), target, ui)) << ui.errors;
    EXPECT_EQ(ReadText(place / "0007.txt"), "blocks the printer was told are stored");
    EXPECT_EQ(ReadText(place / "etykieta_001.txt"), "label");
    EXPECT_FALSE(fs::exists(place / "0003.txt")); // the card's part file
}

#ifdef __linux__
// A copy killed at any moment leaves the earlier copy whole; the next copy
// clears what the killed one left beside it.
TEST_F(CopyDiskFolderTest, AKilledCopyLeavesTheEarlierCopyAndTheNextCopyClearsUp) {
    RecordingUi first;
    ASSERT_TRUE(Copy(Source(), target, first));
    WriteText(source / "etykieta_001.txt", "label v2");
    const pid_t child = ::fork();
    if (child == 0) {
        struct DyingUi : SilentUserInterface {
            bool CopyProgress(const CopyProgressInfo& p) override {
                if (p.FilesDone == 2) ::kill(::getpid(), SIGKILL);
                return true;
            }
        } ui;
        CopyDiskFolder(Source(), target, ui, tmp.dir());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadText(place / "etykieta_001.txt"), "label");
    EXPECT_EQ(std::distance(fs::directory_iterator(place.parent_path()), fs::directory_iterator()), 2)
        << "the killed copy's staging folder stands beside the earlier copy";

    RecordingUi next;
    ASSERT_TRUE(Copy(Source(), target, next)) << next.errors;
    EXPECT_EQ(ReadText(place / "etykieta_001.txt"), "label v2");
    EXPECT_EQ(std::distance(fs::directory_iterator(place.parent_path()), fs::directory_iterator()), 1);
}

// Where two names cannot be exchanged in one step, the earlier copy is moved
// aside before the new one takes its place; a cut between the two renames
// leaves it aside, and the next copy puts it back before it starts.
TEST_F(CopyDiskFolderTest, AnEarlierCopyLeftAsideIsPutBack) {
    WriteText(place.parent_path() / ".brantovel-old-ABC_12345678.001.0000000a0001/etykieta_001.txt", "kept");
    WriteText(place.parent_path() / ".brantovel-copy-ABC_12345678.001.0000000a0001/etykieta_001.txt", "half");
    RecordingUi ui(false); // the earlier copy is put back, and is then not to be replaced
    EXPECT_FALSE(Copy(Source(), target, ui));
    EXPECT_EQ(ui.errors, "Nieudana próba wyczyścienia folderu.\n");
    EXPECT_EQ(ReadText(place / "etykieta_001.txt"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(place.parent_path()), fs::directory_iterator()), 1);
}
#endif

TEST_F(CopyDiskFolderTest, TargetThatCannotBeCreatedOrIsEmpty) {
    WriteText(tmp.path() / "file", "a file where a folder should be");
    RecordingUi ui;
    EXPECT_FALSE(Copy(Source(), tmp.dir() + "file/sub", ui));
    EXPECT_EQ(ui.errors,
              "Nieudana próba utworzenia folderu " + tmp.dir() + "file/sub" + kFolderSeparator + "\n");

    EXPECT_THROW(Copy(Source(), "", ui), std::runtime_error);
    EXPECT_TRUE(fs::exists(source / "0003.txt"));
}

// Copying a disk onto the place it already lies in would first delete the
// source itself, and a target inside the source would grow without end; the
// copy is refused before anything is created or deleted.
TEST_F(CopyDiskFolderTest, NeverCopiesOntoOrIntoItsOwnSource) {
    for (const std::string& into : {tmp.dir(), Source() + "new/deeper"}) {
        SCOPED_TRACE(into);
        RecordingUi ui;
        EXPECT_FALSE(Copy(Source(), into, ui));
        EXPECT_EQ(ui.errors, "Zawartość dysku nie została skopiowana.\n");
        EXPECT_EQ(ui.confirmations, 0);
        EXPECT_EQ(ReadText(source / "2012/02/25/0025.txt"), "report 25");
        EXPECT_FALSE(fs::exists(source / "new"));
    }
}

TEST_F(CopyDiskFolderTest, CancelStopsBetweenFilesAndFails) {
    RecordingUi ui;
    ui.cancelAfter = 1;
    EXPECT_FALSE(Copy(Source(), target, ui));
    EXPECT_EQ(ui.errors, "Zawartość dysku nie została skopiowana.\n");
    EXPECT_EQ(ui.lastDone, 1u);
}

// Without a drive root given, the root is the mount point of the file system
// holding the source: a folder at the top of a mounted file system lands at
// the top of the target.
TEST(CopyDiskFolderDriveRoot, IsTheMountPointOfTheSource) {
    TempDir tmp;
    const std::string root = MountPointOf(fs::canonical(tmp.path()).string());
    const fs::path below = fs::canonical(tmp.path()).lexically_relative(root);
    WriteText(tmp.path() / "ABC_12345678.001/etykieta_001.txt", "label");
    TempDir target;
    SilentUserInterface ui;
    ASSERT_TRUE(CopyDiskFolder(tmp.dir() + "ABC_12345678.001", target.dir(), ui)) << ui.errors;
    EXPECT_EQ(ReadText(target.path() / below / "ABC_12345678.001/etykieta_001.txt"), "label");
}

TEST(MountPoints, LongestMountedParentWithEscapesUndone) {
    if (!HasProcFileSystem()) GTEST_SKIP() << "needs Linux's mount table (/proc/self/mountinfo)";
    const std::string table = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                              "40 22 0:30 / /media rw - tmpfs tmpfs rw\n"
                              "41 40 8:17 / /media/shop/MY\\040CARD rw - vfat /dev/sdb1 rw\n"
                              "42 22 0:31 / /srv/arch rw - tmpfs tmpfs rw\n";
    const struct {
        const char* path;
        const char* mountPoint;
    } cases[] = {
        {"/media/shop/MY CARD/ABC_12345678.007", "/media/shop/MY CARD"},
        {"/media/shop/MY CARD", "/media/shop/MY CARD"},
        {"/media/shop/MY CARDS/x", "/media"},
        {"/srv/archive/ABC_12345678.007", "/"}, // /srv/arch is not a parent of /srv/archive
        {"/srv/arch/ABC_12345678.007", "/srv/arch"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountPointFromTable(table, c.path), c.mountPoint) << c.path;
    const std::vector<MountEntry> entries = ParseMountInfo(table);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].Major, 8u);
    EXPECT_EQ(entries[2].Minor, 17u);
    EXPECT_EQ(MountPointOf("/proc/self/fd"), "/proc");
}

TEST(FolderHelpers, CopiesFileBytesWhateverTheFileReportsAsItsSize) {
    if (!HasProcFileSystem()) GTEST_SKIP() << "needs /proc, whose files report no size";
    TempDir tmp;
    WriteText(tmp.path() / "a.txt", std::string(300'000, 'x'));
    EXPECT_EQ(CopyRegularFile(tmp.dir() + "a.txt", tmp.dir() + "b.txt"), 300'000u);
    EXPECT_EQ(ReadText(tmp.path() / "b.txt"), std::string(300'000, 'x'));
    WriteText(tmp.path() / "empty.txt", "");
    EXPECT_EQ(CopyRegularFile(tmp.dir() + "empty.txt", tmp.dir() + "b.txt"), 0u); // replaces
    EXPECT_EQ(fs::file_size(tmp.path() / "b.txt"), 0u);
    // A /proc file reports no size but has content.
    EXPECT_GT(CopyRegularFile("/proc/self/status", tmp.dir() + "status"), 0u);
    EXPECT_NE(ReadText(tmp.path() / "status").find("Name:"), std::string::npos);
    EXPECT_THROW(CopyRegularFile(tmp.dir() + "missing", tmp.dir() + "c"), std::system_error);
    EXPECT_THROW(CopyRegularFile(tmp.dir(), tmp.dir() + "c"), std::system_error); // a folder
}

TEST(FolderHelpers, DeleteAndCopy) {
    TempDir tmp;
    WriteText(tmp.path() / "a/x/1.txt", "1");
    RecordingUi ui;

    EXPECT_FALSE(ShellCopyFolder("", tmp.dir() + "b", true));
    EXPECT_FALSE(ShellCopyFolder(tmp.dir() + "missing", tmp.dir() + "b", true));
    EXPECT_FALSE(ShellCopyFolder(tmp.dir() + "a/", tmp.dir() + "a/x/inner", true)); // into itself
    ASSERT_TRUE(ShellCopyFolder(tmp.dir() + "a/", tmp.dir() + "b/c/", true));
    EXPECT_EQ(ReadText(tmp.path() / "b/c/x/1.txt"), "1");
    // An existing target receives the folder under its own name.
    ASSERT_TRUE(ShellCopyFolder(tmp.dir() + "a", tmp.dir() + "b/c", true));
    EXPECT_EQ(ReadText(tmp.path() / "b/c/a/x/1.txt"), "1");

    // Long paths work.
    const std::string deep = tmp.dir() + std::string(200, 'd') + "/" + std::string(200, 'e');
    ASSERT_TRUE(ShellCopyFolder(tmp.dir() + "a", deep, false, &ui));
    EXPECT_EQ(ReadText(deep + "/x/1.txt"), "1");

    EXPECT_FALSE(ShellDeleteFolder("", true));
    EXPECT_FALSE(ShellDeleteFolder("/", true));
    EXPECT_FALSE(ShellDeleteFolder(tmp.dir() + "missing/", true));
    EXPECT_FALSE(ShellDeleteFolder(tmp.dir() + "b/", false)); // nobody to confirm
    RecordingUi no(false);
    EXPECT_FALSE(ShellDeleteFolder(tmp.dir() + "b/", false, &no));
    EXPECT_TRUE(fs::exists(tmp.path() / "b"));
    EXPECT_TRUE(ShellDeleteFolder(tmp.dir() + "b/", true));
    EXPECT_FALSE(fs::exists(tmp.path() / "b"));
}
} // namespace

// The guard that keeps a copy out of its own source: a path that cannot be
// resolved (a name too long, a ring of symlinks) cannot be told apart from the
// source, so it counts as inside.
TEST(FolderHelpers, SameOrInsideRefusesWhatCannotBeResolved) {
    TempDir tmp;
    if (!CanLinkFolders(tmp.path())) GTEST_SKIP() << "needs symbolic links to folders";
    fs::create_directories(tmp.path() / "a/x");
    fs::create_directories(tmp.path() / "b");
    fs::create_directory_symlink("ring2", tmp.path() / "ring1");
    fs::create_directory_symlink("ring1", tmp.path() / "ring2");
    const fs::path tooLong = tmp.path() / std::string(300, 'n');
    struct Case {
        fs::path inner, outer;
        bool inside;
    };
    for (const Case& c :
         {Case{tmp.path() / "a", tmp.path() / "a/", true},
          Case{tmp.path() / "a/x/new", tmp.path() / "a", true},
          Case{tmp.path() / "a/../a/x", tmp.path() / "a", true},
          Case{tmp.path() / "b", tmp.path() / "a", false}, Case{tmp.path() / "a", tmp.path() / "a/x", false},
          Case{tooLong, tmp.path() / "a", true}, Case{tmp.path() / "b", tooLong, true},
          Case{tmp.path() / "ring1/x", tmp.path() / "a", true}}) {
        EXPECT_EQ(IsSameOrInside(c.inner, c.outer), c.inside) << c.inner << " in " << c.outer;
    }
}
