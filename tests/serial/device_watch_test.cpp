// The device watch notices a port path coming and going in its folder.
#include "platform/device_watch.h"
#include "pty.h"
#include "temp_dir.h"

#include <condition_variable>
#include <gtest/gtest.h>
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
    DeviceWatch watch([] {}, "/nonexistent-folder/printer");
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
