// brantovel-cli run as a user starts it: a separate process serving a pty,
// stopped by a signal.
#include "child_process.h"
#include "link_frame_bytes.h"
#include "pty.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {
using namespace std::chrono_literals;

const std::string kCli = BRANTOVEL_BINARY_DIR "/brantovel-cli";

// Waits until the archiver has opened the port: it answers command 1.
bool WaitForAnswer(TestPty& pty, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pty.Write(PlainFrame(1));
        auto reply = pty.Read(19, 300ms);
        if (reply.size() == 19) return true;
    }
    return false;
}

TEST(RunCommand, ServesTheLinkUntilStoppedBySignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "archive");
        TestPty pty;
        ChildProcess cli(kCli,
                         {"--registry", (dir.path() / "registry.reg").string(), "run", "--port",
                          pty.SlavePath(), "--archive", (dir.path() / "archive").string()},
                         dir.path() / "stderr.txt");
        ASSERT_TRUE(WaitForAnswer(pty, 10s)) << cli.Output();
        // Answers to earlier tries of command 1 that came late are not the next replies.
        while (pty.WaitReadable(400ms))
            pty.ReadAvailable();
        EXPECT_NE(cli.Output().find("link state: 1"), std::string::npos) << cli.Output();

        // An unknown code gets the 0x55 reply; the repeat request then re-sends nothing
        // (the last reply has no poll); the next command 1 is answered again.
        pty.Write(ChecksummedFrame(0x0000, {1, 2, 3}));
        EXPECT_EQ(pty.Read(7, 2s), (TestPty::Bytes{0x02, 0x00, 0x80, 0x01, 0x00, 0x55, 0x03}));
        pty.Write(PlainFrame(0x7FFF));
        EXPECT_FALSE(pty.WaitReadable(300ms));
        pty.Write(PlainFrame(1));
        auto time1 = pty.Read(19, 2s);
        ASSERT_EQ(time1.size(), 19u);
        pty.Write(PlainFrame(0x7FFF));
        EXPECT_EQ(pty.Read(19, 2s), time1) << "the repeat request re-sends the same 19 bytes";

        cli.Signal(signal);
        EXPECT_EQ(cli.Wait(10s), 0) << cli.Output();
    }
}

TEST(RunCommand, RefusesAMissingArchiveFolder) {
    TempDir dir;
    ChildProcess cli(kCli,
                     {"--registry", (dir.path() / "registry.reg").string(), "run", "--port", "/dev/null",
                      "--archive", (dir.path() / "missing").string()},
                     dir.path() / "stderr.txt");
    EXPECT_EQ(cli.Wait(10s), 1);
    EXPECT_NE(cli.Output().find("Brak dostępu do folderu archiwizacji."), std::string::npos) << cli.Output();
}
} // namespace
