// The copy tools' dialog logic over real temporary archives and cards played
// by folders of chosen sizes.
#include "tools/CopyDisk_model.h"
#include "tools/CopyFromSD_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/folder_path.h"
#include "common/user_interface.h"
#include "folder_volumes.h"
#include "platform/volumes.h"
#include "recording_report_stream.h"
#include "settings/TQor_Params_class.h"
#include "temp_settings.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {
// Logs the first file copied into the report stream's log, so that the order of
// closing, copying and reopening shows.
class LoggingUi : public SilentUserInterface {
  public:
    // `log` is the caller's string, here the report stream's call record, and must outlive this
    // object; `answer` goes to SilentUserInterface for its confirmations.
    LoggingUi(std::string& log, bool answer = true) : SilentUserInterface(answer), log_(log) {}
    bool CopyProgress(const CopyProgressInfo& p) override {
        // Only the first file logs, so a copy of any number of files adds one "copy;" between the
        // stream's "close;" and "open;"; returning true never cancels.
        if (p.FilesDone == 1) log_ += "copy;";
        return true;
    }
    // Counts each question before the base class answers it, so a test can check how many
    // replacements were asked about.
    bool Confirm(const std::string& text) override {
        ++confirmations;
        return SilentUserInterface::Confirm(text);
    }
    int confirmations = 0;

  private:
    std::string& log_;
};

class CopyToolsTest : public ::testing::Test {
  protected:
    // params is built from settings.Env() here; this works because settings is declared before
    // params, tmp and archive, and members are initialised in declaration order.
    CopyToolsTest() : params(settings.Env()) {}
    TempSettings settings;
    const TempDir& tmp = settings.Folder();
    TQor_Params params;
    const fs::path archive = settings.ArchiveDir();
    RecordingReportStream reportStream;
};

using CopyDiskModelTest = CopyToolsTest;

// The test expects the lower-case folder, the dot-prefixed folder and both plain files to be
// ignored, leaving printer ABC with disks 001 and 002 and printer XYZ with disk 005.
TEST_F(CopyDiskModelTest, ListsEachPrinterOnceWithItsDisksHighestSelected) {
    for (const char* folder : {"XYZ_00000001.005", "ABC_12345678.002", "ABC_12345678.001", "abc_12345678.003",
                               ".ABC_12345678.004"})
        fs::create_directories(archive / folder);
    // A file named like a disk folder must not add a disk 009.
    WriteText(archive / "ABC_12345678.009", "a file, not a disk folder");
    WriteText(archive / "ABC_12345678_0000.txt", "root report");

    TCopyDiskModel model(params, reportStream);
    // Each printer is listed once, with its underscore shown as a space.
    EXPECT_EQ(model.Printers(), (std::vector<std::string>{"ABC 12345678", "XYZ 00000001"}));
    EXPECT_EQ(model.SelectedPrinter(), 0);
    EXPECT_EQ(model.Disks(), (std::vector<std::string>{"001", "002"}));
    // Index 1 is "002": the printer's highest disk is preselected.
    EXPECT_EQ(model.SelectedDisk(), 1);
    EXPECT_EQ(model.SourceFolder(), params.FArchiveDir + "ABC_12345678.002" + kFolderSeparator);

    model.SelectPrinter(1);
    EXPECT_EQ(model.Disks(), std::vector<std::string>{"005"});
    EXPECT_EQ(model.SelectedDisk(), 0);
    // Clearing the disk and switching back shows that a printer change reselects the highest disk
    // rather than keeping the cleared choice.
    model.SelectDisk(-1);
    model.SelectPrinter(0);
    EXPECT_EQ(model.Disks(), (std::vector<std::string>{"001", "002"}));
    EXPECT_EQ(model.SelectedDisk(), 1);

    // The printer matches without its underscore and in lower case, and disk "5" finds folder
    // .005.
    EXPECT_TRUE(model.Select("xyz00000001", "5"));
    EXPECT_EQ(model.SourceFolder(), params.FArchiveDir + "XYZ_00000001.005" + kFolderSeparator);
    EXPECT_FALSE(model.Select("ABC 12345678", "3")); // only the lower-case folder holds disk 3
    EXPECT_EQ(model.SourceFolder(), params.FArchiveDir + "XYZ_00000001.005" + kFolderSeparator);
    EXPECT_TRUE(model.Select("ABC_12345678", "001"));
    EXPECT_EQ(model.SourceFolder(), params.FArchiveDir + "ABC_12345678.001" + kFolderSeparator);
}

TEST_F(CopyDiskModelTest, OkCopiesTheDiskBetweenClosingAndReopeningTheReportStream) {
    const fs::path disk = archive / "ABC_12345678.007";
    WriteText(disk / "2012/02/25/0025.txt", "report 25");
    WriteText(disk / "0026.txt", "report 26, first blocks");
    TCopyDiskModel model(params, reportStream);
    model.Target = (tmp.path() / "usb").string(); // typed by hand, no trailing '/'

    // The UI logs into the same string the report stream records into, so that one string shows
    // the order of all three steps.
    LoggingUi ui(reportStream.calls);
    ASSERT_TRUE(model.Accept(ui)) << ui.errors;
    EXPECT_EQ(reportStream.calls, "close;copy;open;");
    // The place keeps the disk folder's path below the root of its drive.
    const fs::path real = fs::canonical(disk);
    // canonical resolves links first, so the part below the mount point matches the disk folder's
    // real location; the expected place is the target plus that relative path.
    const fs::path place = tmp.path() / "usb" / real.lexically_relative(MountPointOf(real.string()));
    EXPECT_EQ(ReadText(place / "2012/02/25/0025.txt"), "report 25");
    // The root part file 0026.txt is not copied and stays in the archive unchanged.
    EXPECT_FALSE(fs::exists(place / "0026.txt"));
    EXPECT_EQ(ReadText(disk / "0026.txt"), "report 26, first blocks");
}

TEST_F(CopyDiskModelTest, NothingSelectedOrNoTarget) {
    TCopyDiskModel empty(params, reportStream);
    EXPECT_TRUE(empty.Printers().empty());
    EXPECT_EQ(empty.SelectedPrinter(), -1);
    EXPECT_EQ(empty.SelectedDisk(), -1);
    SilentUserInterface ui;
    // With no disk selected, Accept fails before the report stream is closed.
    EXPECT_FALSE(empty.Accept(ui));
    EXPECT_EQ(reportStream.calls, ""); // the report stream is not touched when there is nothing to copy

    // An empty target fails the copy with a runtime error; the report stream
    // is reopened all the same.
    fs::create_directories(archive / "ABC_12345678.007");
    TCopyDiskModel model(params, reportStream);
    EXPECT_THROW(model.Accept(ui), std::runtime_error);
    EXPECT_EQ(reportStream.calls, "close;open;");

    // A report stream that cannot be reopened after a good copy is reported.
    reportStream.calls.clear();
    // Reopening now fails after a copy that succeeded; the stream is still asked to open once, and
    // Accept throws.
    reportStream.failOpen = true;
    model.SetChosenFolder((tmp.path() / "usb").string());
    // Ending in the system's separator, as its folder chooser writes paths.
    EXPECT_EQ(model.Target, (tmp.path() / "usb").string() + static_cast<char>(fs::path::preferred_separator));
    EXPECT_THROW(model.Accept(ui), std::runtime_error);
    EXPECT_EQ(reportStream.calls, "close;open;");
}

class CopyFromSDModelTest : public CopyToolsTest {
  protected:
    // A card folder with a chosen size and the given disk folders at its root.
    std::string Card(const std::string& name, std::uint64_t total, std::uint64_t used,
                     std::vector<std::string> folders) {
        // Each card is a folder under media/, plugged into the fake volume list with the given
        // size.
        const fs::path root = tmp.path() / "media" / name;
        fs::create_directories(root);
        for (const std::string& folder : folders)
            fs::create_directories(root / folder);
        // Free space is total minus used: BIG gives 2'000'000'000 - 150'000'000 = 1'850'000'000
        // bytes free.
        volumes.Plug(root.string(), total, total - used);
        return root.string();
    }
    FolderVolumes volumes;
};

TEST_F(CopyFromSDModelTest, EvaluatesEachCard) {
    // The test expects SMALL, at 256'000'000 bytes, to be left out of the drive list, and the
    // other roots to be listed in the order they were plugged in, each with a trailing '/'.
    const std::string big = Card("BIG", 2'000'000'000, 150'000'000, {"ABC_12345678.007"});
    const std::string huge = Card("HUGE", 8'000'000'000, 0, {"ABC_12345678.008"});
    Card("SMALL", 256'000'000, 0, {"ABC_12345678.009"});
    const std::string two = Card("TWO", 1'000'000'000, 0, {"ABC_12345678.007", "ABC_12345678.008"});
    const std::string lower = Card("LOWER", 1'000'000'000, 0, {"abc_12345678.007"});
    const std::string none = Card("NONE", 1'000'000'000, 0, {});

    // The "," argument is the decimal separator: 2'000'000'000 bytes show as "2000,00 MB", so a
    // megabyte here is 1'000'000 bytes.
    TCopyFromSDModel model(params, reportStream, volumes, ",");
    EXPECT_EQ(model.Drives(),
              (std::vector<std::string>{big + "/", huge + "/", two + "/", lower + "/", none + "/"}));
    EXPECT_EQ(model.SelectedDrive(), 0);
    EXPECT_EQ(model.InfoText(), "Pojemność karty: 2000,00 MB. Zajęte 150,00 MB\nNośnik: ABC_12345678.007");
    EXPECT_FALSE(model.InfoIsError());
    EXPECT_TRUE(model.CopyEnabled());

    // A card with two disk folders, with only a lower-case folder or with none gives the
    // nothing-to-copy text, shown as an error with copying disabled.
    const struct {
        std::string root;
        std::string text;
        bool enabled;
    } cases[] = {
        {huge, "Pojemność karty: 8000,00 MB. Zajęte 0,00 MB\nNośnik: ABC_12345678.008", true},
        {two, std::string(kNothingToCopyText), false},
        {lower, std::string(kNothingToCopyText), false},
        {none, std::string(kNothingToCopyText), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(model.SelectDriveRoot(c.root)) << c.root;
        EXPECT_EQ(model.InfoText(), c.text) << c.root;
        EXPECT_EQ(model.InfoIsError(), !c.enabled) << c.root;
        EXPECT_EQ(model.CopyEnabled(), c.enabled) << c.root;
    }

    // A card changed or taken out after the list was built.
    volumes.Plug(huge, 256'000'000, 0);
    model.SelectDriveRoot(huge);
    EXPECT_EQ(model.InfoText(), kCardTooSmallText);
    EXPECT_FALSE(model.CopyEnabled());
    // BIG, though unplugged, is still first in the list, so selecting it gives the no-medium
    // error.
    volumes.Unplug(big);
    model.SelectDrive(0);
    EXPECT_EQ(model.InfoText(), kNoMediumText);
    EXPECT_TRUE(model.InfoIsError());

    // "Odśwież" sees only what is plugged in now.
    model.RefreshDrives();
    // After the refresh BIG is gone, and HUGE, now too small, is dropped as well.
    EXPECT_EQ(model.Drives(), (std::vector<std::string>{two + "/", lower + "/", none + "/"}));
}

// VolumesChanged follows the selected card by its root rather than by its index.
TEST_F(CopyFromSDModelTest, VolumesChangedKeepsTheSelectedCardWhileItIsThere) {
    const std::string a = Card("A", 1'000'000'000, 0, {"ABC_12345678.001"});
    const std::string b = Card("B", 1'000'000'000, 0, {"ABC_12345678.002"});
    TCopyFromSDModel model(params, reportStream, volumes);
    ASSERT_TRUE(model.SelectDriveRoot(b));

    volumes.Unplug(a); // b moves up
    model.VolumesChanged();
    EXPECT_EQ(model.Drives(), std::vector<std::string>{b + "/"});
    EXPECT_EQ(model.SelectedDrive(), 0);
    volumes.Plug(a, 1'000'000'000, 0); // and down again
    model.VolumesChanged();
    EXPECT_EQ(model.SelectedDrive(), 1);
    EXPECT_EQ(model.DiskFolder(), "ABC_12345678.002");

    volumes.Unplug(b); // gone: the first card is evaluated
    model.VolumesChanged();
    // Once B is gone, the selection falls back to the first card, which is evaluated and can be
    // copied.
    EXPECT_EQ(model.SelectedDrive(), 0);
    EXPECT_EQ(model.DiskFolder(), "ABC_12345678.001");
    EXPECT_TRUE(model.CopyEnabled());
}

// Only the too-small card is plugged in, so nothing is listed and Copy returns false without
// touching the report stream.
TEST_F(CopyFromSDModelTest, NoCardListed) {
    Card("SMALL", 256'000'000, 0, {"ABC_12345678.009"});
    TCopyFromSDModel model(params, reportStream, volumes);
    EXPECT_TRUE(model.Drives().empty());
    EXPECT_EQ(model.InfoText(), kNoMediumText);
    EXPECT_FALSE(model.CopyEnabled());
    SilentUserInterface ui;
    EXPECT_FALSE(model.Copy(ui));
    EXPECT_EQ(reportStream.calls, "");
}

// The card's disk folder replaces the archive's folder of the same name directly under the archive
// root, unlike TCopyDiskModel, which keeps the path below the drive's root.
TEST_F(CopyFromSDModelTest, CopiesTheCardsDiskFolderToTheTopOfTheArchive) {
    const std::string card = Card("CARD", 2'000'000'000, 150'000'000, {"ABC_12345678.007"});
    WriteText(fs::path(card) / "ABC_12345678.007/2012/02/25/0025.txt", "from the card");
    WriteText(fs::path(card) / "ABC_12345678.007/0026.txt", "part file on the card");
    // A report that exists only in the archive shows whether the old folder is replaced or merged.
    WriteText(archive / "ABC_12345678.007/2012/02/25/0024.txt", "only in the archive");

    TCopyFromSDModel model(params, reportStream, volumes);
    ASSERT_TRUE(model.CopyEnabled());

    // Declined: nothing is replaced.
    LoggingUi no(reportStream.calls, false);
    // Declining the confirmation still closes and reopens the report stream, unlike the no-card
    // case, where the stream is never touched.
    EXPECT_FALSE(model.Copy(no));
    EXPECT_EQ(no.errors, "Nieudana próba wyczyścienia folderu.\n");
    EXPECT_EQ(reportStream.calls, "close;open;");
    EXPECT_EQ(ReadText(archive / "ABC_12345678.007/2012/02/25/0024.txt"), "only in the archive");
    EXPECT_FALSE(fs::exists(archive / "ABC_12345678.007/2012/02/25/0025.txt"));

    reportStream.calls.clear();
    LoggingUi yes(reportStream.calls);
    ASSERT_TRUE(model.Copy(yes)) << yes.errors;
    // Exactly one confirmation is asked before the earlier folder is replaced.
    EXPECT_EQ(yes.confirmations, 1);
    EXPECT_EQ(reportStream.calls, "close;copy;open;");
    EXPECT_EQ(ReadText(archive / "ABC_12345678.007/2012/02/25/0025.txt"), "from the card");
    // 0024.txt is gone, so the archive's folder was replaced whole, and the card's part file
    // 0026.txt was left out.
    EXPECT_FALSE(fs::exists(archive / "ABC_12345678.007/2012/02/25/0024.txt"));
    EXPECT_FALSE(fs::exists(archive / "ABC_12345678.007/0026.txt"));
    EXPECT_TRUE(fs::exists(fs::path(card) / "ABC_12345678.007/0026.txt")); // the card is left as it was
    EXPECT_TRUE(model.CopyEnabled()); // the dialog stays as it was after a copy
}
} // namespace
