// The host every program view sits on: its start-up checks over real settings
// files and archive folders, and the state it makes of the archiver's events
// while the printer simulator talks over a pty.
#include "host/archiver_host.h"

#include "archive/archive_lock.h"
#include "link_client.h"
#include "session.h"
#include "sim_transport.h"
#include "temp_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What a view would be told, gathered from whatever thread tells it.
class Seen {
  public:
    // Each callback turns one host event into a text line, such as "state 2" or "port error
    // <text>", that the tests search for. The lambdas capture this, so a Seen must outlive the
    // host it is given to.
    TArchiverHostEvents Events() {
        TArchiverHostEvents e;
        e.OnNewState = [this](int s) { Add("state " + std::to_string(s)); };
        e.OnSpeedMark = [this](int i) { Add("speed " + std::to_string(i)); };
        e.OnDevChange = [this](bool open) { Add(open ? "port open" : "port closed"); };
        e.OnPortError = [this](const std::string& text) { Add("port error " + text); };
        e.OnError = [this](const std::string& text) { Add("error " + text); };
        return e;
    }
    // Returns false when the timeout, 20 s by default, runs out first. The predicate is checked
    // under m_ before waiting, so a line told earlier counts at once.
    bool WaitFor(const std::string& line, std::chrono::milliseconds timeout = 20s) {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, timeout, [&] { return IndexLocked(line) >= 0; });
    }
    // The position of the first `line` told, -1 when it never was.
    int Index(const std::string& line) {
        // A line never told gives -1, which is lower than any real position, so an order check
        // also needs a separate check that the earlier line exists.
        std::lock_guard lk(m_);
        return IndexLocked(line);
    }
    // Returns a copy, which can be read without the lock while events keep arriving.
    std::vector<std::string> Lines() {
        std::lock_guard lk(m_);
        return lines_;
    }

  private:
    // The caller holds m_. When a line was told more than once, its earliest position wins.
    int IndexLocked(const std::string& line) const {
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (lines_[i] == line) return static_cast<int>(i);
        return -1;
    }
    // Runs on whichever thread the host reports from. Every waiter is woken and rescans the lines
    // for its own text.
    void Add(std::string line) {
        std::lock_guard lk(m_);
        lines_.push_back(std::move(line));
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
};

// Used for failure messages: one told line per text line, each ending in '\n'.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines)
        all += l + '\n';
    return all;
}

// Each test builds its own fixture, so settings and folders are fresh. ui gathers message boxes as
// text in ui.errors.
struct HostFixture {
    TempSettings settings;
    Seen seen;
    SilentUserInterface ui;

    const fs::path& Home() const { return settings.Folder().path(); }
    // Tests change the rest, such as Archiver.WatchDevices or the run-only values, before passing
    // it to the host.
    TArchiverHostSetup Setup() {
        TArchiverHostSetup s;
        s.Settings = settings.Env();
        s.Holder = "host test";
        s.Events = seen.Events();
        return s;
    }
};

// Each case removes the default archive folder, so the stored settings alone decide whether the
// host serves, must end or fails.
TEST(ArchiverHost, StartUpChecksTheSettingsAndTheArchiveFolder) {
    struct Case {
        const char* what;
        const char* registryText; // nullptr: nothing stored
        bool archiveGone;
        TArchiverHost::TOutcome outcome;
        const char* error; // a part of the one message shown; "" none
    };
    // The third case stores Archives as a dword. It is expected to fail with a message naming
    // Archives and to leave no Params.
    const Case cases[] = {
        {"first start: the default folder is made", nullptr, false, TArchiverHost::TOutcome::Serving, ""},
        {"a chosen folder that is missing", nullptr, true, TArchiverHost::TOutcome::NoArchiveFolder,
         "Brak dostępu do folderu archiwizacji."},
        {"settings that cannot be read",
         "Windows Registry Editor Version 5.00\n\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Directories]\n"
         "\"Archives\"=dword:00000001\n",
         false, TArchiverHost::TOutcome::Failed, "Archives"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostFixture fx;
        fs::remove_all(fx.settings.ArchiveDir()); // the default folder, made on first use
        if (c.registryText) std::ofstream(fx.settings.RegistryFile()) << c.registryText;
        if (c.archiveGone)
            fx.settings.Store([&](TQor_Params& p) { p.FArchiveDir = (fx.Home() / "gone").string() + "/"; });
        TArchiverHostSetup setup = fx.Setup();
        setup.Archiver.WatchDevices = false;
        TArchiverHost host(std::move(setup), fx.ui);
        EXPECT_EQ(host.Outcome(), c.outcome);
        // MustEnd is true only for a missing folder. There is an archiver only while serving, and
        // Params unless the settings were unreadable. No port opens, so every case stays grey.
        EXPECT_EQ(host.MustEnd(), c.outcome == TArchiverHost::TOutcome::NoArchiveFolder);
        EXPECT_EQ(host.Archiver() != nullptr, c.outcome == TArchiverHost::TOutcome::Serving);
        EXPECT_EQ(host.Params() != nullptr, c.outcome != TArchiverHost::TOutcome::Failed);
        EXPECT_EQ(host.State(), kStateGrey);
        if (*c.error) {
            EXPECT_NE(fx.ui.errors.find(c.error), std::string::npos) << fx.ui.errors;
            // On an empty string, size() - 1 wraps to npos and this check would pass; the check
            // above rules that case out. Otherwise the only '\n' is the last character, which
            // means one message.
            EXPECT_EQ(fx.ui.errors.find('\n'), fx.ui.errors.size() - 1) << "one message: " << fx.ui.errors;
        } else {
            EXPECT_EQ(fx.ui.errors, "");
        }
        EXPECT_EQ(fs::exists(fx.settings.ArchiveDir() / kArchiveLockName),
                  c.outcome == TArchiverHost::TOutcome::Serving)
            << "the archive is locked only while it is served";
        if (c.outcome == TArchiverHost::TOutcome::Serving) {
            // No port is stored in these cases, so a serving host asks for one.
            EXPECT_TRUE(host.PortChoiceNeeded());
            EXPECT_EQ(host.ArchiveDir(), fx.settings.ArchiveDir().string() + "/");
        }
    }
}

// Run-only values must steer the host but never reach the stored settings, even when a handler
// saves while serving.
TEST(ArchiverHost, ValuesForThisRunAreUsedButNeverSaved) {
    HostFixture fx;
    const fs::path archive = fx.Home() / "run-archive";
    fs::create_directories(archive);
    fx.settings.Store([](TQor_Params& p) { p.fComPort = "/dev/ttyS_stored"; });
    {
        TArchiverHostSetup setup = fx.Setup();
        setup.Archiver.WatchDevices = false;
        // This device does not exist, yet the host still serves and reports it as its port.
        setup.PortForRun = "/dev/ttyS_run_absent";
        setup.ArchiveForRun = archive.string();
        TArchiverHost host(std::move(setup), fx.ui);
        ASSERT_EQ(host.Outcome(), TArchiverHost::TOutcome::Serving) << fx.ui.errors;
        EXPECT_EQ(host.PortName(), "/dev/ttyS_run_absent");
        EXPECT_EQ(host.ArchiveDir(), archive.string() + "/");
        EXPECT_TRUE(fs::exists(archive / kArchiveLockName));
        // Declared after host, so the lock is released before the host is destroyed at the end of
        // the block.
        std::lock_guard lock(host.Params()->SettingsLock);
        host.Params()->WriteParams(); // as a command handler saves while serving
    }
    // Read from the same settings environment once the host is gone.
    TQor_Params reread(fx.settings.Env());
    EXPECT_EQ(reread.fComPort, "/dev/ttyS_stored");
    EXPECT_EQ(reread.FArchiveDir, fx.settings.ArchiveDir().string() + "/");
}

// Yellow at the time request, green at the first report block, grey when the
// adapter is pulled; the link state is not reset by that.
TEST(ArchiverHost, StateFollowsThePrinterAndTheLostPort) {
    HostFixture fx;
    // A pseudo terminal stands in for the adapter. The host opens its peer path while the
    // simulator talks over line.
    auto line = SimTransport::OpenPty();
    fx.settings.Store([&](TQor_Params& p) { p.fComPort = line->PeerPath(); });
    TArchiverHost host(fx.Setup(), fx.ui);
    ASSERT_TRUE(host.PortConnected()) << fx.ui.errors;
    EXPECT_FALSE(host.PortChoiceNeeded());

    LinkOptions linkOptions;
    linkOptions.ReplyTimeout = 1500ms;
    LinkClient link(*line, linkOptions);
    SessionOptions session;
    // The session sends one report block and skips everything it can, so the states told come from
    // command 1, that block and the speed mark.
    session.Reports = 1;
    session.RootReport = false;
    session.Label = false;
    session.Verify = false;
    session.DiskKey = false;
    session.SpeedIndex = 0; // commands 165 and 166: the speed mark
    RunSession(link, session);
    // Events come from the host's threads, so the test waits for green instead of reading the
    // state at once.
    ASSERT_TRUE(fx.seen.WaitFor("state 2")) << Joined(fx.seen.Lines());
    EXPECT_EQ(host.State(), kStateGreen);
    // Checked first, because a missing "state 1" gives -1 and would pass the order check below.
    EXPECT_GE(fx.seen.Index("state 1"), 0) << Joined(fx.seen.Lines());
    EXPECT_LT(fx.seen.Index("state 1"), fx.seen.Index("state 2")) << "yellow at command 1, green at a block";
    EXPECT_GE(fx.seen.Index("speed 0"), 0) << Joined(fx.seen.Lines());

    line.reset(); // the adapter is pulled
    ASSERT_TRUE(fx.seen.WaitFor("port closed")) << Joined(fx.seen.Lines());
    EXPECT_EQ(host.State(), kStateGrey);
    // Only the host's shown state turns grey; the archiver's link state stays 2.
    EXPECT_EQ(host.Archiver()->State(), 2) << "the printer's link state stays";
    const auto lines = fx.seen.Lines();
    EXPECT_EQ(lines[static_cast<std::size_t>(fx.seen.Index("port closed")) - 1], "state 0")
        << "grey is told before the device change: " << Joined(lines);
}

TEST(ArchiverHost, ASettingsChangeToAPortThatCannotOpenTurnsGreyAndTellsWhy) {
    HostFixture fx;
    auto line = SimTransport::OpenPty();
    fx.settings.Store([&](TQor_Params& p) { p.fComPort = line->PeerPath(); });
    TArchiverHostSetup setup = fx.Setup();
    setup.Archiver.WatchDevices = false;
    TArchiverHost host(std::move(setup), fx.ui);
    ASSERT_TRUE(host.PortConnected());
    // A path in the test's own folder with no device behind it, so the port cannot open.
    const std::string absent = (fx.Home() / "ttyS_absent").string();
    {
        std::lock_guard lock(host.Params()->SettingsLock);
        host.Params()->fComPort = absent;
    }
    // SettingsChanged tells whether the changed port is now open. The failure reaches views as a
    // port error event, not as a message box.
    EXPECT_FALSE(host.SettingsChanged());
    EXPECT_FALSE(host.PortConnected());
    EXPECT_EQ(host.State(), kStateGrey);
    const auto lines = fx.seen.Lines();
    EXPECT_GE(fx.seen.Index("state 0"), 0) << Joined(lines);
    EXPECT_GE(fx.seen.Index("port error " + absent + " nie istnieje lub jest używany przez inny program."), 0)
        << Joined(lines);
    EXPECT_EQ(fx.ui.errors, "") << "no message box";

    // Back to the present port: it opens, and the old error is not told again.
    {
        std::lock_guard lock(host.Params()->SettingsLock);
        host.Params()->fComPort = line->PeerPath();
    }
    EXPECT_TRUE(host.SettingsChanged());
    // The count taken before the switch still holds, so reopening told no new line.
    EXPECT_EQ(fx.seen.Lines().size(), lines.size());
}

// The version has four dot-separated parts. Speed names go with indexes 0 to 4, and any other
// index gives "?".
TEST(ArchiverHost, TextsEveryViewShows) {
    const std::string version = TArchiverHost::VersionText();
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
    EXPECT_EQ(TArchiverHost::Title(),
              "Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU ver." + version);
    ASSERT_EQ(TArchiverHost::SpeedCount(), 5);
    const char* names[] = {"9600", "19200", "38400", "57600", "115200"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TArchiverHost::SpeedName(i), names[i]);
    EXPECT_EQ(TArchiverHost::SpeedName(-1), "?");
    EXPECT_EQ(TArchiverHost::SpeedName(5), "?");
}
} // namespace
