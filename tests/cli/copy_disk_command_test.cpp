// brantovel-cli copy-disk run as a program: exit codes and its stderr lines.
#include "child_process.h"
#include "cli_run.h"
#include "platform/volumes.h"
#include "pty.h"
#include "settings/TQor_Params_class.h"
#include "temp_dir.h"
#include "temp_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using Outcome = CliOutcome;

Outcome RunCopyDisk(const TempDir& temp, const std::string& args, const std::string& globalArgs = "") {
    return RunCli("", globalArgs + " copy-disk " + args, temp.path() / "stderr.txt");
}

} // namespace

TEST(CopyDiskCommand, CopiesTheStoredDiskAndAsksBeforeReplacingACopy) {
    TempDir temp;
    const std::string source = temp.dir() + "archive/ABC_12345678.007";
    const std::string target = temp.dir() + "copies";
    WriteText(source + "/2012/02/25/0001.txt", "report");
    WriteText(source + "/0002.txt", "part file");
    const fs::path place = fs::path(target) / fs::path(source).relative_path();

    Outcome first = RunCopyDisk(temp, source + " " + target);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(fs::exists(place / "2012/02/25/0001.txt"));
    EXPECT_FALSE(fs::exists(place / "0002.txt")); // part files are not part of the stored disk

    // A copy already there is replaced only with --yes; without a terminal to
    // ask, the answer is no, and that is reported as one line per message.
    Outcome refused = RunCopyDisk(temp, source + " " + target);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("Nieudana próba wyczyścienia folderu.\n"), std::string::npos)
        << refused.output;

    Outcome replaced = RunCopyDisk(temp, source + " " + target + " --yes");
    EXPECT_EQ(replaced.exitCode, 0) << replaced.output;
    EXPECT_TRUE(fs::exists(place / "2012/02/25/0001.txt"));
    // stderr is a file here: no progress line, no carriage returns.
    EXPECT_EQ(replaced.output.find('\r'), std::string::npos) << replaced.output;
}

// The disk named by printer and number is looked up in the archive of the settings.
TEST(CopyDiskCommand, PrinterAndDiskFromTheArchiveOfTheSettings) {
    TempSettings settings;
    const TempDir& temp = settings.Folder();
    const fs::path hive = settings.RegistryFile();
    const fs::path archive = settings.ArchiveDir();
    settings.Store([&](TQor_Params& params) { params.FArchiveDir = settings.ArchiveFolderText(); });
    WriteText(archive / "ABC_12345678.007/2012/02/25/0001.txt", "report");
    WriteText(archive / "ABC_12345678.008/2012/02/26/0001.txt", "report");
    const std::string target = temp.dir() + "usb";
    const fs::path real = fs::canonical(archive / "ABC_12345678.007");
    const fs::path place = fs::path(target) / real.lexically_relative(MountPointOf(real.string()));

    Outcome copied = RunCopyDisk(temp, "abc12345678 7 " + target, "--registry " + hive.string());
    EXPECT_EQ(copied.exitCode, 0) << copied.output;
    EXPECT_TRUE(fs::exists(place / "2012/02/25/0001.txt")) << place;

    Outcome missing = RunCopyDisk(temp, "ABC_12345678 9 " + target, "--registry " + hive.string());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("ABC 12345678: 007 008"), std::string::npos) << missing.output;
}

// On a terminal the progress is one line rewritten in place.
TEST(CopyDiskCommand, ProgressLineOnATerminal) {
    TempDir temp;
    const std::string source = temp.dir() + "archive/ABC_12345678.007";
    WriteText(source + "/2012/02/25/0001.txt", "report");
    WriteText(source + "/2012/02/25/0001.skt", "key");
    TestPty terminal;
    ChildProcess cli(std::string(BRANTOVEL_BINARY_DIR) + "/brantovel-cli",
                     {"copy-disk", source, temp.dir() + "copies", "--yes"}, terminal.SlavePath());
    EXPECT_EQ(cli.Wait(std::chrono::seconds(20)), 0);
    const TestPty::Bytes bytes = terminal.Read(4096, std::chrono::milliseconds(500));
    const std::string shown(bytes.begin(), bytes.end());
    EXPECT_NE(shown.find("\r\x1b[K1/2 files"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\x1b[K2/2 files"), std::string::npos) << shown;
}

TEST(CopyDiskCommand, MissingSourceIsAnError) {
    TempDir temp;
    Outcome missing = RunCopyDisk(temp, temp.dir() + "nowhere " + temp.dir() + "copies --yes");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("Zawartość dysku nie została skopiowana."), std::string::npos)
        << missing.output;
}
