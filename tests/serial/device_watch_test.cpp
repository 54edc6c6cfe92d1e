// The device watch notices a port path coming and going in its folder.
#include "platform/device_watch.h"
#include "pty.h"
#include "temp_dir.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {
struct ChangeCounter {
    std::mutex m;
    std::condition_variable cv;
    int changes = 0;

    void Notify() {
        std::lock_guard lock(m);
        ++changes;
        cv.notify_all();
    }
    // Waits until more than `seen` changes were reported.
    bool WaitBeyond(int seen) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return changes > seen; });
    }
    int Count() {
        std::lock_guard lock(m);
        return changes;
    }
};
} // namespace

TEST(DeviceWatchTest, FiresWhenThePortLinkIsRenamedIntoPlaceAndRemoved) {
    TestPty first, second;
    TempDir dir;
    PortLink link(dir.path() / "printer");
    ChangeCounter counter;
    DeviceWatch watch([&] { counter.Notify(); }, link.PathString());

    link.PointTo(first.SlavePath());
    ASSERT_TRUE(counter.WaitBeyond(0));
    int seen = counter.Count();
    link.PointTo(second.SlavePath()); // plugged back in on another pty
    ASSERT_TRUE(counter.WaitBeyond(seen));
    seen = counter.Count();
    link.Remove();
    ASSERT_TRUE(counter.WaitBeyond(seen));
}

TEST(DeviceWatchTest, FollowsANewWatchedPath) {
    TestPty pty;
    TempDir oldDir, newDir;
    ChangeCounter counter;
    DeviceWatch watch([&] { counter.Notify(); }, (oldDir.path() / "printer").string());
    watch.SetWatchedPath((newDir.path() / "printer").string());

    PortLink link(newDir.path() / "printer");
    link.PointTo(pty.SlavePath());
    EXPECT_TRUE(counter.WaitBeyond(0));
}

TEST(DeviceWatchTest, StopsCleanlyWithAMissingFolder) {
    // Two folders of the port path are missing: the watch waits on the one
    // above them, reports nothing while nothing comes, and stops when asked.
    TempDir dir;
    ChangeCounter counter;
    auto watch = std::make_unique<DeviceWatch>([&] { counter.Notify(); },
                                               (dir.path() / "serial" / "by-id" / "printer").string());
    const auto start = std::chrono::steady_clock::now();
    watch.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the watch thread stops";
    EXPECT_EQ(counter.Count(), 0) << "nothing came or went";
}

TEST(DeviceWatchTest, FollowsThePortThroughItsFolderGoingAndComingBack) {
    // As /dev/serial/by-id/ does: the last adapter out takes the folder with
    // it, and the next one plugged in brings the folder and then the link.
    TestPty first, second;
    TempDir dir;
    const auto folder = dir.path() / "serial" / "by-id";
    std::filesystem::create_directories(folder);
    ChangeCounter counter;
    DeviceWatch watch([&] { counter.Notify(); }, (folder / "usb-printer").string());
    {
        PortLink link(folder / "usb-printer");
        link.PointTo(first.SlavePath());
        ASSERT_TRUE(counter.WaitBeyond(0));
    }
    int seen = counter.Count();
    std::filesystem::remove_all(dir.path() / "serial");
    ASSERT_TRUE(counter.WaitBeyond(seen)) << "the folder went with the port";

    for (const auto& port : {&second, &first}) {
        seen = counter.Count();
        std::filesystem::create_directories(folder);
        PortLink link(folder / "usb-printer");
        link.PointTo(port->SlavePath());
        ASSERT_TRUE(counter.WaitBeyond(seen)) << "the link came back";
        seen = counter.Count();
        link.Remove();
        ASSERT_TRUE(counter.WaitBeyond(seen)) << "the link went again";
        std::filesystem::remove_all(dir.path() / "serial");
    }
}
