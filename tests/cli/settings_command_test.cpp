// brantovel-cli settings as a user runs it.
#include "cli_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace {
// Runs brantovel-cli on the settings in `dir`; its output lands in out.txt.
int RunSettings(const TempDir& dir, const std::string& args) {
    return RunCli("XDG_CONFIG_HOME='" + dir.path().string() + "'",
                  "--registry '" + (dir.path() / "registry.reg").string() + "' " + args,
                  dir.path() / "out.txt", true)
        .exitCode;
}

std::string Output(const TempDir& dir) {
    return ReadText(dir.path() / "out.txt");
}

TEST(SettingsCommand, ChangesWhatTheNextRunReads) {
    TempDir dir;
    ASSERT_EQ(RunSettings(dir, "settings --port /dev/ttyUSB7 --free-space 25"), 0) << Output(dir);
    ASSERT_EQ(RunSettings(dir, "settings"), 0);
    const std::string shown = Output(dir);
    EXPECT_NE(shown.find("ComPort: /dev/ttyUSB7\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("FreeDiskSpace: 25\n"), std::string::npos) << shown;
    EXPECT_EQ(RunSettings(dir, "settings --free-space 12x"), 2);
}

TEST(SettingsCommand, AutostartEntryNeverStartsTheCommandLineProgram) {
    TempDir dir;
    const int rc = RunSettings(dir, "settings --autostart on");
    const auto entry = dir.path() / "autostart" / "obel-zaltro-57du.desktop";
    if (rc == 0) {
        const std::string text = ReadText(entry);
        EXPECT_NE(text.find("/brantovel\n"), std::string::npos) << text;
    } else {
        EXPECT_EQ(rc, 1);
        EXPECT_FALSE(std::filesystem::exists(entry));
        EXPECT_NE(Output(dir).find("tray application"), std::string::npos);
    }
}
} // namespace

namespace {
// Runs brantovel-cli with exactly `args`; its output lands in out.txt.
int RunCliAsTyped(const TempDir& dir, const std::string& args) {
    return RunCli("XDG_CONFIG_HOME='" + dir.path().string() + "' BRANTOVEL_REGISTRY=", args,
                  dir.path() / "out.txt", true)
        .exitCode;
}
} // namespace

TEST(SettingsCommand, GlobalOptionsWorkBeforeAndAfterTheSubcommand) {
    TempDir dir;
    const std::string hive = "'" + (dir.path() / "elsewhere.reg").string() + "'";
    ASSERT_EQ(RunCliAsTyped(dir, "settings --registry " + hive + " --port /dev/ttyUSB3"), 0) << Output(dir);
    ASSERT_EQ(RunCliAsTyped(dir, "--registry " + hive + " settings"), 0);
    EXPECT_NE(Output(dir).find("ComPort: /dev/ttyUSB3\n"), std::string::npos) << Output(dir);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "brantovel" / "registry.reg"))
        << "the default store is left alone";

    for (const std::string name : {"run", "settings", "ports", "verify", "copy-disk"}) {
        ASSERT_EQ(RunCliAsTyped(dir, name + " --help"), 0) << name;
        EXPECT_NE(Output(dir).find("--registry"), std::string::npos) << name << " --help:\n" << Output(dir);
    }
}

// A damaged settings file stops the command with the file and line named,
// instead of running on the defaults (an archive folder cut short became the
// default folder).
TEST(SettingsCommand, ADamagedSettingsFileIsReportedWithItsLine) {
    TempDir dir;
    const auto hive = dir.path() / "registry.reg";
    WriteText(hive, "Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Directories]\n"
                    "\"Archives\"=\"/srv/arch/\n");
    EXPECT_EQ(RunSettings(dir, "settings"), 1);
    EXPECT_NE(Output(dir).find("brantovel-cli: " + hive.string() + ":4: "), std::string::npos) << Output(dir);
}

// Changing the free space alone used to store an empty port whenever the stored
// one was not plugged in (it was not in the list of ports present).
TEST(SettingsCommand, ChangingAnotherValueKeepsAPortThatIsNotPresent) {
    TempDir dir;
    ASSERT_EQ(RunSettings(dir, "settings --port /dev/ttyUSB7"), 0) << Output(dir);
    ASSERT_EQ(RunSettings(dir, "settings --free-space 30"), 0) << Output(dir);
    const std::string shown = Output(dir);
    EXPECT_NE(shown.find("ComPort: /dev/ttyUSB7\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("FreeDiskSpace: 30\n"), std::string::npos) << shown;
}
