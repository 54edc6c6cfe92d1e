// One tray application per user: the lock, the request to come forward, and
// the real program started twice.
#include "app_fixture.h"
#include "child_process.h"
#include "program_body.h"
#include "single_instance.h"

#include <QLocalSocket>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <thread>

// Both objects use the same key and runtime folder. The first takes the lock and listens, so the
// second's Acquire fails, and its request must reach the first's callback once within five
// seconds.
TEST(SingleInstance, TheSecondIsRefusedAndAsksTheFirstToComeForward) {
    TempDir runtime;
    TSingleInstance first(kInstanceKey, runtime.path());
    TSingleInstance second(kInstanceKey, runtime.path());
    ASSERT_TRUE(first.Acquire());
    // The lock file name is pinned exactly; the socket path used further down shares the same
    // stem.
    EXPECT_EQ(first.LockFile().filename(), "kelvostrabrantovelC0267338-C6A7-4DA8-803E-775F013E9977.lock");
    int requests = 0;
    first.Listen([&] { ++requests; });

    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.AskFirstToComeForward());
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 1; }, 5000));
}

// The scope ends the first holder, releasing its lock. A plain file then occupies the socket path,
// and the next holder must still acquire the lock and listen over it without throwing.
TEST(SingleInstance, AStaleSocketFromACrashDoesNotStopTheNextStart) {
    TempDir runtime;
    {
        TSingleInstance crashed(kInstanceKey, runtime.path());
        ASSERT_TRUE(crashed.Acquire());
    }
    std::ofstream(runtime.path() / "kelvostrabrantovelC0267338-C6A7-4DA8-803E-775F013E9977.sock") << "stale";
    TSingleInstance next(kInstanceKey, runtime.path());
    ASSERT_TRUE(next.Acquire());
    EXPECT_NO_THROW(next.Listen([] {}));
}

namespace {
// The real program, offscreen, over the fixture's settings and runtime folder.
struct ProgramRun {
    AppFixture& fx;
    std::filesystem::path runtime;

    // The runtime folder and the offscreen platform are set in this process's environment before
    // launch, so the child inherits them. The last argument places the child's log under the
    // fixture home.
    std::unique_ptr<ChildProcess> Start(const std::string& log) const {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return std::make_unique<ChildProcess>(std::string(BRANTOVEL_BINARY_DIR) + "/brantovel",
                                              std::vector<std::string>{"--registry", fx.Registry().string()},
                                              fx.home.path() / log);
    }
    // The running instance listens once its tray icon is up.
    bool Listening() const {
        // A connection within 100 ms is taken as proof that an instance is up and serving.
        QLocalSocket s;
        s.connectToServer(QString::fromStdString(
            (runtime / "kelvostrabrantovelC0267338-C6A7-4DA8-803E-775F013E9977.sock").string()));
        return s.waitForConnected(100);
    }
    bool WaitListening() const {
        // Polls 300 times with 20 ms sleeps: at least six seconds, and up to about 36 if every
        // connect waits its full 100 ms.
        for (int i = 0; i < 300; ++i) {
            if (Listening()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};
} // namespace

// The first start must listen. A second start must exit with 0 while the first keeps running.
// After SIGKILL, a third start must serve; after SIGTERM, it must exit 0, and a fourth start must
// serve again.
TEST(SingleInstance, TheProgramRunsOncePerUserAndAgainAfterAnEndOrACrash) {
    AppFixture fx;
    fx.Store([](TQor_Params&) {});
    TempDir runtime;
    // As the system makes it: only a private runtime folder of the user serves.
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    // The caller's XDG_RUNTIME_DIR is saved because Start overwrites it in this process; it is
    // restored at the end.
    const char* oldRuntime = getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = oldRuntime ? oldRuntime : "";
    ProgramRun run{fx, runtime.path()};

    auto first = run.Start("first.log");
    ASSERT_TRUE(run.WaitListening()) << first->Output();
    auto second = run.Start("second.log");
    EXPECT_EQ(second->Wait(std::chrono::seconds(10)), 0) << second->Output();
    EXPECT_TRUE(first->Running());

    first->Signal(SIGKILL); // a crash: the kernel frees the lock
    first->Wait(std::chrono::seconds(10));
    auto third = run.Start("third.log");
    ASSERT_TRUE(run.WaitListening()) << third->Output();
    EXPECT_TRUE(third->Running());

    third->Signal(SIGTERM); // an orderly end
    EXPECT_EQ(third->Wait(std::chrono::seconds(10)), 0) << third->Output();
    auto fourth = run.Start("fourth.log");
    EXPECT_TRUE(run.WaitListening()) << fourth->Output();
    fourth->Signal(SIGTERM);
    EXPECT_EQ(fourth->Wait(std::chrono::seconds(10)), 0);

    if (oldRuntime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// The archive folder points at a path that does not exist. The tray run must return 1 after
// exactly one message box with that text, and must never start listening for later starts.
TEST(SingleInstance, TheProgramEndsWithAnErrorWhenTheArchiveFolderIsMissing) {
    AppFixture fx;
    fx.Store([&](TQor_Params& p) { p.FArchiveDir = (fx.home.path() / "gone").string() + "/"; });
    TSingleInstance instance(kInstanceKey, fx.home.path() / "run");
    ASSERT_TRUE(instance.Acquire());
    MessageBoxWatcher boxes;
    TAppArguments args;
    args.Registry = fx.Registry();
    EXPECT_EQ(RunTrayApplication(*qApp, instance, args), 1);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Brak dostępu do folderu archiwizacji."});
    EXPECT_FALSE(instance.Listening());
}

// A later start's request calls ComeForward on the running form, which must make the tray menu
// visible within five seconds. The menu is closed afterwards so it does not linger.
TEST(SingleInstance, ALaterStartOpensTheRunningOnesMenu) {
    AppFixture fx;
    auto form = fx.MakeForm();
    TSingleInstance first(kInstanceKey, fx.home.path() / "run");
    ASSERT_TRUE(first.Acquire());
    first.Listen([&] { form->ComeForward(); });
    TSingleInstance later(kInstanceKey, fx.home.path() / "run");
    ASSERT_FALSE(later.Acquire());
    ASSERT_TRUE(later.AskFirstToComeForward());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->trayPopup->isVisible(); }, 5000));
    form->trayPopup->close();
}

namespace {
// Sets an environment variable for one scope (empty `value`: unset).
class ScopedEnv {
  public:
    // Any previous value is saved before the change. An empty value unsets the variable rather
    // than setting it to an empty string.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }
    // Restores the earlier state exactly: the old value, or no variable at all if there was none.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the caller's pointer is kept, so the name must outlive this object; the string literals
    // used here do.
    const char* name_;
    std::optional<std::string> old_;
};
} // namespace

// Without a runtime folder of this user, the lock lies in a private folder of
// the user's cache, never in a folder of the shared temporary folder that
// another user could make first.
TEST(SingleInstance, TheLockFolderIsAlwaysPrivateToTheUser) {
    namespace fs = std::filesystem;
    // A runtime folder that is owner-only and owned by this user serves. A missing one, one opened
    // to everyone (perms::all), or one owned by uid 65534 each fall back to "brantovel" under
    // XDG_CACHE_HOME.
    TempDir home;
    const fs::path cache = home.path() / "cache";
    const fs::path runtime = home.path() / "runtime";
    fs::create_directories(runtime);
    ScopedEnv cacheHome("XDG_CACHE_HOME", cache.string());
    struct Case {
        const char* what;
        std::string runtimeDir;
        fs::perms mode;
        bool otherOwner;
        fs::path expected;
    };
    const Case cases[] = {
        {"private runtime folder", runtime.string(), fs::perms::owner_all, false, runtime},
        {"no runtime folder", "", fs::perms::owner_all, false, cache / "brantovel"},
        {"runtime folder others may enter", runtime.string(), fs::perms::all, false, cache / "brantovel"},
        {"runtime folder of another user", runtime.string(), fs::perms::owner_all, true, cache / "brantovel"},
    };
    for (const Case& c : cases) {
        // Mode and owner are reset on every pass, so no case inherits the previous one's setup. A
        // gid of -1 leaves the group unchanged.
        fs::permissions(runtime, c.mode);
        ASSERT_EQ(::chown(runtime.c_str(), c.otherOwner ? 65534 : ::geteuid(), static_cast<gid_t>(-1)), 0);
        ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(DefaultInstanceFolder(), c.expected) << c.what;
    }
}

// EnsurePrivateFolder must narrow an existing folder to owner-only and create a missing one
// owner-only. It must throw runtime_error for a folder owned by uid 65534, for a symlink to a
// folder, and for a plain file.
TEST(SingleInstance, OnlyAPrivateFolderOfThisUserHoldsTheLock) {
    namespace fs = std::filesystem;
    TempDir home;
    const fs::path mine = home.path() / "mine";
    fs::create_directories(mine);
    fs::permissions(mine, fs::perms::all);
    EnsurePrivateFolder(mine);
    EXPECT_EQ(fs::status(mine).permissions(), fs::perms::owner_all) << "others lose their access";
    EnsurePrivateFolder(home.path() / "new" / "folder");
    // Masking with perms::all compares only the permission bits, so other bits on the new folder
    // do not affect the check.
    EXPECT_EQ(fs::status(home.path() / "new" / "folder").permissions() & fs::perms::all,
              fs::perms::owner_all);

    const fs::path theirs = home.path() / "theirs";
    fs::create_directories(theirs);
    fs::permissions(theirs, fs::perms::owner_all);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    fs::create_directory_symlink(mine, home.path() / "link");
    std::ofstream(home.path() / "file") << "x";
    for (const fs::path& bad : {theirs, home.path() / "link", home.path() / "file"})
        EXPECT_THROW(EnsurePrivateFolder(bad), std::runtime_error) << bad;
}

// Another user made the shared temporary folder's lock folder first and holds
// the lock in it: the program still starts (it once ended as "already running").
TEST(SingleInstance, ALockSquattedInTheTemporaryFolderDoesNotStopTheProgram) {
    namespace fs = std::filesystem;
    // The shared-temp lock folder under TMPDIR is made open to all and owned by uid 65534, with
    // its lock file held through flock. With no runtime folder, the program must still start and
    // serve from the cache folder instead.
    AppFixture fx;
    fx.Store([](TQor_Params&) {});
    const fs::path shared = fx.home.path() / "tmp";
    const fs::path squatted = shared / ("brantovel-" + std::to_string(::getuid()));
    fs::create_directories(squatted);
    const fs::path lock = squatted / "kelvostrabrantovelC0267338-C6A7-4DA8-803E-775F013E9977.lock";
    // The descriptor stays open and locked until the end, so the program can only start by not
    // relying on this file.
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    fs::permissions(squatted, fs::perms::all);
    ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);

    ScopedEnv tmp("TMPDIR", shared.string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", "");
    ScopedEnv cache("XDG_CACHE_HOME", (fx.home.path() / "cache").string());
    // The socket is sought in the cache folder's "brantovel" subfolder, the place
    // DefaultInstanceFolder gives when no runtime folder is set.
    ProgramRun run{fx, fx.home.path() / "cache" / "brantovel"};
    unsetenv("XDG_RUNTIME_DIR"); // Start() sets it; this program must run without one
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ChildProcess program(std::string(BRANTOVEL_BINARY_DIR) + "/brantovel",
                         {"--registry", fx.Registry().string()}, fx.home.path() / "program.log");
    EXPECT_TRUE(run.WaitListening()) << program.Output();
    EXPECT_TRUE(program.Running()) << program.Output();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(std::chrono::seconds(10)), 0) << program.Output();
    ::close(held);
}

// The tray and `brantovel-cli run` on one archive once both ran (their locks
// lay in different places): the tray now ends with the reason, before its
// archiver touches the archive or a port.
TEST(SingleInstance, TheProgramEndsWhenAnotherProcessServesItsArchive) {
    // The CLI service runs on the fixture's archive under its own registry. The test waits up to
    // 500 polls of 20 ms for "serving" in its output before starting the tray on the same archive.
    AppFixture fx;
    fx.Store([](TQor_Params&) {});
    std::filesystem::create_directories(fx.home.path() / "service");
    ChildProcess service(std::string(BRANTOVEL_BINARY_DIR) + "/brantovel-cli",
                         {"--registry", (fx.home.path() / "service" / "registry.reg").string(), "run",
                          "--archive", fx.ArchiveDir().string()},
                         fx.home.path() / "service.log");
    for (int i = 0; i < 500 && service.Output().find("serving") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(service.Output().find("serving"), std::string::npos) << service.Output();

    TSingleInstance instance(kInstanceKey, fx.home.path() / "run");
    ASSERT_TRUE(instance.Acquire());
    MessageBoxWatcher boxes;
    TAppArguments args;
    args.Registry = fx.Registry();
    // The tray run must return 1 with one message box giving the other process's pid and the
    // command "brantovel-cli run". The service is then ended with SIGTERM and must exit with 0.
    EXPECT_EQ(RunTrayApplication(*qApp, instance, args), 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("jest obsługiwany przez inny proces (pid "), std::string::npos)
        << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find("brantovel-cli run"), std::string::npos) << boxes.texts[0];
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(std::chrono::seconds(10)), 0) << service.Output();
}
