// brantovel-cli settings as a user runs it.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
const std::string kCli = BRANTOVEL_BINARY_DIR "/brantovel-cli";

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int RunCli(const TempDir& dir, const std::string& args) {
    const std::string command = "XDG_CONFIG_HOME='" + dir.path().string() + "' '" + kCli + "' --registry '" +
                                (dir.path() / "registry.reg").string() + "' " + args + " > '" +
                                (dir.path() / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SettingsCommand, ChangesWhatTheNextRunReads) {
    TempDir dir;
    ASSERT_EQ(RunCli(dir, "settings --port /dev/ttyUSB7 --free-space 25"), 0)
        << ReadAll(dir.path() / "out.txt");
    ASSERT_EQ(RunCli(dir, "settings"), 0);
    const std::string shown = ReadAll(dir.path() / "out.txt");
    EXPECT_NE(shown.find("ComPort: /dev/ttyUSB7\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("FreeDiskSpace: 25\n"), std::string::npos) << shown;
    EXPECT_EQ(RunCli(dir, "settings --free-space 12x"), 2);
}

TEST(SettingsCommand, AutostartEntryNeverStartsTheCommandLineProgram) {
    TempDir dir;
    const int rc = RunCli(dir, "settings --autostart on");
    const auto entry = dir.path() / "autostart" / "obel-zaltro-57du.desktop";
    if (rc == 0) {
        const std::string text = ReadAll(entry);
        EXPECT_NE(text.find("/brantovel\n"), std::string::npos) << text;
    } else {
        EXPECT_EQ(rc, 1);
        EXPECT_FALSE(std::filesystem::exists(entry));
        EXPECT_NE(ReadAll(dir.path() / "out.txt").find("tray application"), std::string::npos);
    }
}
} // namespace

namespace {
// Runs brantovel-cli with exactly `args`; its output lands in out.txt.
int RunCliAsTyped(const TempDir& dir, const std::string& args) {
    const std::string command = "XDG_CONFIG_HOME='" + dir.path().string() + "' BRANTOVEL_REGISTRY= '" + kCli +
                                "' " + args + " > '" + (dir.path() / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(SettingsCommand, GlobalOptionsWorkBeforeAndAfterTheSubcommand) {
    TempDir dir;
    const std::string hive = "'" + (dir.path() / "elsewhere.reg").string() + "'";
    ASSERT_EQ(RunCliAsTyped(dir, "settings --registry " + hive + " --port /dev/ttyUSB3"), 0)
        << ReadAll(dir.path() / "out.txt");
    ASSERT_EQ(RunCliAsTyped(dir, "--registry " + hive + " settings"), 0);
    EXPECT_NE(ReadAll(dir.path() / "out.txt").find("ComPort: /dev/ttyUSB3\n"), std::string::npos)
        << ReadAll(dir.path() / "out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "brantovel" / "registry.reg"))
        << "the default store is left alone";

    for (const std::string name : {"run", "settings", "ports", "verify", "copy-disk"}) {
        ASSERT_EQ(RunCliAsTyped(dir, name + " --help"), 0) << name;
        EXPECT_NE(ReadAll(dir.path() / "out.txt").find("--registry"), std::string::npos)
            << name << " --help:\n"
            << ReadAll(dir.path() / "out.txt");
    }
}
