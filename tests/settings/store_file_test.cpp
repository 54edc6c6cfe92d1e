// The settings file as it may be found on a real system: damaged, a link, a
// FIFO or a device in its place, leftovers of saves a crash cut short.
#include <gtest/gtest.h>

#include "settings/registry_hive.h"
#include "settings_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {
namespace fs = std::filesystem;

std::string ReadError(const TSettingsEnv& env) {
    try {
        TQor_Params p(env);
    } catch (const ERegistryException& e) {
        return e.what();
    }
    return "(read without an error)";
}

// A cut line once read as "no value", and the archive silently became the
// default folder; now the start fails with the file and the line named.
TEST_F(SettingsTest, ADamagedLineStopsTheReadNamingFileAndLine) {
    const std::string body = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Directories]\n"
                             "\"Archives\"=\"/srv/arch/\n";
    WriteHive(body);
    const std::string error = ReadError(env);
    EXPECT_EQ(error.rfind(env.RegistryFile.string() + ":4: ", 0), 0u) << error;
    EXPECT_NE(error.find("\"Archives\"=\"/srv/arch/"), std::string::npos) << error;
    EXPECT_EQ(ReadHive(), body) << "a damaged file is left as it is";
}

// A FIFO hung the start, /dev/zero ate memory without end, and a huge file
// made every save on the printer's reply path slow: only a regular file of
// sane size is read.
TEST_F(SettingsTest, OnlyASmallRegularFileIsRead) {
    fs::create_directories(env.RegistryFile.parent_path());
    const std::string big =
        "Windows Registry Editor Version 5.00\n\n; " + std::string(1024 * 1024, 'x') + "\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(env.RegistryFile.c_str(), 0600), 0); }, "not a regular file"},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", env.RegistryFile); },
         "not a regular file"},
        {"file over 1 MiB", [&] { WriteHive(big); }, "larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        fs::remove(env.RegistryFile);
        c.make();
        const std::string error = ReadError(env);
        EXPECT_NE(error.find(env.RegistryFile.string()), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // A file just under the limit is still a settings file.
    fs::remove(env.RegistryFile);
    WriteHive(big.substr(0, 1024 * 1024 - 2) + "\n");
    EXPECT_NO_THROW(TQor_Params p(env));
}

// A settings file that is a link (kept with the user's other files) stayed a
// link only until the first save replaced it with a regular file.
TEST_F(SettingsTest, ALinkedFileStaysALinkAndItsTargetTakesTheSave) {
    const fs::path kept = tmp.path() / "dotfiles" / "brantovel.reg";
    fs::create_directories(kept.parent_path());
    fs::create_directories(env.RegistryFile.parent_path());
    fs::create_symlink(fs::relative(kept, env.RegistryFile.parent_path()), env.RegistryFile);
    {
        TQor_Params p(env);
        p.fComPort = "/dev/ttyUSB4";
        p.WriteParams(false);
        p.FFreeDiskSpace = 33;
        p.WriteParams(false); // over an existing target as well
    }
    EXPECT_TRUE(fs::is_symlink(env.RegistryFile));
    EXPECT_NE(ReadText(kept).find("\"COM Port\"=\"/dev/ttyUSB4\""), std::string::npos) << ReadText(kept);
    TQor_Params back(env);
    EXPECT_EQ(back.FFreeDiskSpace, 33);
    for (const auto& entry : fs::directory_iterator(env.RegistryFile.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// The temporary file of a save that a crash cut short is removed at the next
// start; other files beside the store are not touched.
TEST_F(SettingsTest, LeftoversOfCutSavesAreRemovedAtStart) {
    WriteHive("Windows Registry Editor Version 5.00\n");
    const fs::path folder = env.RegistryFile.parent_path();
    const std::string name = env.RegistryFile.filename().string();
    const fs::path leftover = folder / (name + ".0123456789abcdef7.tmp");
    const fs::path others[] = {folder / "other.reg.0123456789abcdef7.tmp", folder / (name + ".bak"),
                               folder / (name + ".notes.0123456789abcdef7.tmp")};
    std::ofstream(leftover) << "half a save";
    for (const auto& f : others)
        std::ofstream(f) << "kept";
    TQor_Params p(env);
    EXPECT_FALSE(fs::exists(leftover));
    for (const auto& f : others)
        EXPECT_TRUE(fs::exists(f)) << f;
}

// dword:ffffffff read as -1 and turned the free-space check off in silence.
TEST_F(SettingsTest, AFreeSpaceBelowZeroIsReported) {
    for (const char* line :
         {"\"Minimal free disk space\"=dword:ffffffff", "\"Minimal free disk space\"=\"-5\""}) {
        WriteSection("Options", line);
        const std::string error = ReadError(env);
        EXPECT_NE(error.find("\"Minimal free disk space\""), std::string::npos) << line << ": " << error;
        EXPECT_NE(error.find("out of range"), std::string::npos) << line << ": " << error;
        EXPECT_NE(error.find(env.RegistryFile.string()), std::string::npos) << line << ": " << error;
    }
    WriteSection("Options", "\"Minimal free disk space\"=dword:7fffffff");
    EXPECT_EQ(TQor_Params(env).FFreeDiskSpace, 0x7fffffff);
}
} // namespace

namespace {
// Root changing the service's settings by hand once left a file of root's that
// the service could no longer save (a root step at the service's start then
// handed back whatever lay in the folder, links included). A save keeps the
// file's owner instead.
TEST_F(SettingsTest, ASaveByRootKeepsTheFilesOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    WriteHive("Windows Registry Editor Version 5.00\n");
    ASSERT_EQ(::chown(env.RegistryFile.c_str(), 65534, 65534), 0);
    TQor_Params p(env);
    p.fComPort = "/dev/ttyUSB1";
    p.WriteParams(false);
    struct stat st {};
    ASSERT_EQ(::stat(env.RegistryFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_NE(ReadHive().find("/dev/ttyUSB1"), std::string::npos);
}
} // namespace
