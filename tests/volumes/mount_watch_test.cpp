// The mount watch notices a file system mounted and unmounted. The mounts are
// made in a mount namespace of a child process of its own (a user namespace
// too where the test is not root), so the machine's mounts stay untouched.
#include "platform/mount_watch.h"
#include "temp_dir.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int kNoNamespace = 77;

struct ChangeCounter {
    std::mutex m;
    std::condition_variable cv;
    int changes = 0;

    void Notify() {
        std::lock_guard lock(m);
        ++changes;
        cv.notify_all();
    }
    bool WaitBeyond(int seen) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return changes > seen; });
    }
    int Count() {
        std::lock_guard lock(m);
        return changes;
    }
};

// The child's steps; its exit code says which one failed (0: none).
int MountAndUnmount(const std::string& folder) {
    if (::unshare(getuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return kNoNamespace;
    // Nothing done here travels back to the machine's mounts.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kNoNamespace;
    ChangeCounter counter;
    {
        MountWatch watch([&] { counter.Notify(); });
        if (counter.Count() != 0) return 1; // nothing changed yet
        if (::mount("card", folder.c_str(), "tmpfs", 0, "size=1m") != 0) return kNoNamespace;
        if (!counter.WaitBeyond(0)) return 2;
        const int afterMount = counter.Count();
        if (::umount(folder.c_str()) != 0) return 3;
        if (!counter.WaitBeyond(afterMount)) return 4;
    }
    // Ended: no call any more.
    const int ended = counter.Count();
    if (::mount("card", folder.c_str(), "tmpfs", 0, "size=1m") != 0) return 5;
    ::usleep(200'000);
    return counter.Count() == ended ? 0 : 6;
}
} // namespace

TEST(MountWatch, ReportsAMountAndAnUnmountAndNothingAfterItEnds) {
    TempDir tmp;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(MountAndUnmount(tmp.path().string()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace may be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
}
