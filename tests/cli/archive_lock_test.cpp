// One archiver per archive and per port, whichever program and settings file
// started it: real `brantovel-cli` processes on ptys and temporary archives.
#include "archive/archive_lock.h"
#include "child_process.h"
#include "link_frame_bytes.h"
#include "pty.h"
#include "settings/TQor_Params_class.h"
#include "temp_dir.h"
#include "text_files.h"
#include "tools/CopyFromSD_model.h"

#include "common/report_stream_control.h"
#include "common/user_interface.h"
#include "folder_volumes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kCli = BRANTOVEL_BINARY_DIR "/brantovel-cli";
constexpr char kBusy[] = "jest obsługiwany przez inny proces";

// Waits until an archiver answers command 1 on the pty.
bool Answers(TestPty& pty, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pty.Write(PlainFrame(1));
        if (pty.Read(19, 300ms).size() == 19) {
            while (pty.WaitReadable(400ms)) // late answers to earlier tries
                pty.ReadAvailable();
            return true;
        }
    }
    return false;
}

// `brantovel-cli run` with its own settings file.
std::unique_ptr<ChildProcess> StartRun(const TempDir& dir, const std::string& settings,
                                       const fs::path& archive, const std::string& port) {
    fs::create_directories(dir.path() / settings); // a folder of its own, as the service's and a user's
    return std::make_unique<ChildProcess>(
        kCli,
        std::vector<std::string>{"--registry", (dir.path() / settings / "registry.reg").string(), "run",
                                 "--port", port, "--archive", archive.string()},
        dir.path() / (settings + ".log"));
}

struct NoArchiver : ReportStreamControl {
    void ClosePartFile() override {}
    void OpenPartFile() override {}
};

struct ErrorsUi : UserInterface {
    void ShowError(const std::string& text) override { errors += text; }
    bool Confirm(const std::string&) override { return true; }
    bool Progress(const std::string&, std::uint64_t, std::uint64_t) override { return true; }
    std::string errors;
};

// An archiver started with another settings file on the same archive ended
// nothing and let copy-sd replace a disk mid-session: now every second party
// on the archive is refused, and the archive is free again once the first
// one ends, even by a crash.
TEST(ArchiveLock, OneArchiverPerArchiveWhateverTheSettingsFile) {
    TempDir dir;
    const fs::path archive = dir.path() / "archive";
    fs::create_directories(archive);
    TestPty first, second;
    auto serving = StartRun(dir, "a", archive, first.SlavePath());
    ASSERT_TRUE(Answers(first, 10s)) << serving->Output();

    // A second `run` (other settings file, other port) ends at once, naming the holder.
    auto another = StartRun(dir, "b", archive, second.SlavePath());
    EXPECT_EQ(another->Wait(10s), 1) << another->Output();
    EXPECT_NE(another->Output().find(kBusy), std::string::npos) << another->Output();
    EXPECT_NE(another->Output().find("brantovel-cli run"), std::string::npos) << another->Output();

    // copy-sd from another settings file naming that archive is refused before the card is looked at.
    const fs::path settings = dir.path() / "c.reg";
    WriteText(settings, "Windows Registry Editor Version 5.00\n\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Directories]\n"
                        "\"Archives\"=\"" +
                            archive.string() + "/\"\n");
    ChildProcess copy(
        kCli, {"--registry", settings.string(), "copy-sd", (dir.path() / "no-card").string(), "--yes"},
        dir.path() / "copy.log");
    EXPECT_EQ(copy.Wait(10s), 1);
    EXPECT_NE(copy.Output().find(kBusy), std::string::npos) << copy.Output();
    EXPECT_EQ(copy.Output().find("removable volume"), std::string::npos) << copy.Output();

    // copy-disk into that archive is refused too; out of it, or elsewhere, it goes on.
    const fs::path disk = dir.path() / "src" / "ABC_12345678.007";
    WriteText(disk / "2024/01/02/0001.txt", "report");
    for (const auto& [target, refused] : {std::pair{archive, true}, std::pair{dir.path() / "usb", false}}) {
        ChildProcess copyDisk(kCli, {"copy-disk", disk.string(), target.string(), "--yes"},
                              dir.path() / "copy-disk.log");
        EXPECT_EQ(copyDisk.Wait(10s), refused ? 1 : 0) << copyDisk.Output();
        EXPECT_EQ(copyDisk.Output().find(kBusy) != std::string::npos, refused) << copyDisk.Output();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(archive), fs::directory_iterator()), 1)
        << "the archive holds only its lock file";

    // The SD dialog's model in this process is refused the same way.
    TSettingsEnv env;
    env.RegistryFile = settings;
    env.DefaultArchiveDir = archive;
    TQor_Params params(env);
    const fs::path card = dir.path() / "card";
    fs::create_directories(card / "ABC_12345678.007");
    FolderVolumes volumes;
    volumes.Plug(card.string(), 2'000'000'000, 1'000'000'000);
    NoArchiver noArchiver;
    TCopyFromSDModel model(params, noArchiver, volumes);
    ASSERT_TRUE(model.CopyEnabled()) << model.InfoText();
    ErrorsUi ui;
    EXPECT_FALSE(model.Copy(ui));
    EXPECT_NE(ui.errors.find(kBusy), std::string::npos) << ui.errors;
    EXPECT_FALSE(fs::exists(archive / "ABC_12345678.007"));

    // A crash frees the archive: the next archiver serves it.
    serving->Signal(SIGKILL);
    serving->Wait(10s);
    auto next = StartRun(dir, "b", archive, second.SlavePath());
    EXPECT_TRUE(Answers(second, 10s)) << next->Output();
    next->Signal(SIGTERM);
    EXPECT_EQ(next->Wait(10s), 0) << next->Output();
}

// Two archivers with different settings files and archives on one port: the
// port's own lock lets only the first serve it.
TEST(ArchiveLock, OneArchiverPerPort) {
    TempDir dir;
    fs::create_directories(dir.path() / "x");
    fs::create_directories(dir.path() / "y");
    TestPty pty;
    auto serving = StartRun(dir, "a", dir.path() / "x", pty.SlavePath());
    ASSERT_TRUE(Answers(pty, 10s)) << serving->Output();
    auto another = StartRun(dir, "b", dir.path() / "y", pty.SlavePath());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (another->Output().find("port error") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(another->Output().find("port error: " + pty.SlavePath() + " nie istnieje lub jest używany"),
              std::string::npos)
        << another->Output();
    EXPECT_NE(another->Output().find("(port closed)"), std::string::npos) << another->Output();
    // Every request is answered once, by the first.
    pty.Write(PlainFrame(1));
    EXPECT_EQ(pty.Read(19, 2s).size(), 19u);
    EXPECT_FALSE(pty.WaitReadable(500ms)) << "a second reply came";
    EXPECT_TRUE(serving->Running());
}

// Within one process the lock is shared (the tray's copy dialog beside its
// archiver); it is freed with the last holder.
TEST(ArchiveLock, SharedWithinTheProcessAndFreedWithTheLastHolder) {
    TempDir dir;
    const std::string archive = (dir.path() / "archive").string();
    auto archiver = TArchiveLock::Take(archive, "test archiver");
    EXPECT_EQ(ReadText(dir.path() / "archive" / ".brantovel.lock").find("pid "), 0u);
    auto dialog = TArchiveLock::Take(archive + "/", "test dialog");
    EXPECT_EQ(archiver, dialog);
    archiver.reset();
    dialog.reset();
    ChildProcess run(kCli, {"--registry", (dir.path() / "r.reg").string(), "run", "--archive", archive},
                     dir.path() / "run.log");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (run.Output().find("serving") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(run.Output().find("serving"), std::string::npos) << run.Output();
    EXPECT_THROW(TArchiveLock::Take(archive, "test"), EArchiveBusy);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(10s), 0) << run.Output();
}
} // namespace
