// The instance record that `brantovel-cli run` keeps beside its settings
// file (one archiver per settings file). The archive's own lock, which
// copy-sd takes, is tested in archive_lock_test.cpp.
#include "platform/instance_record.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

// A lock file left by an archiver that ended holds nothing.
TEST(CopySdCommand, ALockFileOfAnEndedArchiverDoesNotCount) {
    TempDir temp;
    {
        TInstanceRecord ended;
        ASSERT_FALSE(ended.CheckPreviousInstance(0, kSingleInstanceKey, 1, temp.path()));
    }
    ASSERT_TRUE(fs::exists(InstanceLockFile(kSingleInstanceKey, temp.path())));
    EXPECT_FALSE(InstanceRecordHeld(kSingleInstanceKey, temp.path()));
}

// Looking at the record (as copy-sd does) takes a shared lock for an instant:
// an archiver starting in that instant still starts, and is seen once it runs.
TEST(CopySdCommand, ALookAtTheRecordNeverStopsAnArchiverStarting) {
    TempDir temp;
    ASSERT_FALSE(InstanceRecordHeld(kSingleInstanceKey, temp.path()));
    {
        TInstanceRecord created;
        ASSERT_FALSE(created.CheckPreviousInstance(0, kSingleInstanceKey, 1, temp.path()));
    }
    const fs::path file = InstanceLockFile(kSingleInstanceKey, temp.path());

    // A look that is slow to let go.
    const int look = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(look, 0);
    ASSERT_EQ(::flock(look, LOCK_SH | LOCK_NB), 0);
    std::thread release([look] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ::close(look);
    });
    {
        TInstanceRecord archiver;
        EXPECT_FALSE(archiver.CheckPreviousInstance(0, kSingleInstanceKey, 1, temp.path()));
        release.join();
        EXPECT_TRUE(InstanceRecordHeld(kSingleInstanceKey, temp.path()));
    }

    // Looks one after another, as fast as they come.
    std::atomic<bool> looking{true};
    std::thread looker([&] {
        while (looking)
            (void)InstanceRecordHeld(kSingleInstanceKey, temp.path());
    });
    for (int start = 0; start < 20; ++start) {
        TInstanceRecord archiver;
        EXPECT_FALSE(archiver.CheckPreviousInstance(0, kSingleInstanceKey, 1, temp.path())) << start;
        TInstanceRecord second;
        EXPECT_TRUE(second.CheckPreviousInstance(0, kSingleInstanceKey, 1, temp.path())) << start;
    }
    looking = false;
    looker.join();
}
