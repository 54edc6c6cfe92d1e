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

#include <csignal>
#include <fstream>
#include <thread>

TEST(SingleInstance, TheSecondIsRefusedAndAsksTheFirstToComeForward) {
    TempDir runtime;
    TSingleInstance first(kInstanceKey, runtime.path());
    TSingleInstance second(kInstanceKey, runtime.path());
    ASSERT_TRUE(first.Acquire());
    EXPECT_EQ(first.LockFile().filename(), "kelvostrabrantovelC0267338-C6A7-4DA8-803E-775F013E9977.lock");
    int requests = 0;
    first.Listen([&] { ++requests; });

    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.AskFirstToComeForward());
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 1; }, 5000));
}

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

    std::unique_ptr<ChildProcess> Start(const std::string& log) const {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return std::make_unique<ChildProcess>(std::string(BRANTOVEL_BINARY_DIR) + "/brantovel",
                                              std::vector<std::string>{"--registry", fx.Registry().string()},
                                              fx.home.path() / log);
    }
    // The running instance listens once its tray icon is up.
    bool Listening() const {
        QLocalSocket s;
        s.connectToServer(QString::fromStdString(
            (runtime / "kelvostrabrantovelC0267338-C6A7-4DA8-803E-775F013E9977.sock").string()));
        return s.waitForConnected(100);
    }
    bool WaitListening() const {
        for (int i = 0; i < 300; ++i) {
            if (Listening()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};
} // namespace

TEST(SingleInstance, TheProgramRunsOncePerUserAndAgainAfterAnEndOrACrash) {
    AppFixture fx;
    fx.Store([](TQor_Params&) {});
    TempDir runtime;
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
