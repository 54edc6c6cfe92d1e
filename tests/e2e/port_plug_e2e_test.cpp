// The archiver's port coming and going, with real ptys and the real device
// watch: the configured port path is a symlink in a test folder; closing the
// pty's master is pulling the adapter, renaming a link to a new pty into place
// is plugging one back in.
#include "link/TComPort.h"
#include "link/TQor_Arhiver_class.h"
#include "link_frame_bytes.h"
#include "pty.h"
#include "settings/TQor_Params_class.h"
#include "temp_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>

namespace {
using namespace std::chrono_literals;

class PortPlugTest : public ::testing::Test {
  protected:
    void SetUp() override { params_ = std::make_unique<TQor_Params>(settings_.Env()); }

    // The archiver's threads call back into this fixture: end them first.
    void TearDown() override {
        archiver_.reset();
        if (HasFailure())
            for (const auto& line : log_)
                std::cerr << "archiver: " << line << '\n';
    }

    void StartArchiver(const std::string& port) {
        {
            std::lock_guard lock(params_->SettingsLock);
            params_->fComPort = port;
        }
        TQor_ArhiverOptions o;
        o.OnDevChange = [this] {
            std::lock_guard lock(m_);
            ++devChanges_;
            log_.push_back("device change " + std::to_string(devChanges_));
            cv_.notify_all();
        };
        o.Trace = [this](std::string_view line) {
            std::lock_guard lock(m_);
            log_.emplace_back(line);
        };
        o.OnError = [this](const std::string& text) {
            std::lock_guard lock(m_);
            log_.push_back("error " + text);
        };
        archiver_ = std::make_unique<TQor_Arhiver>(*params_, std::move(o));
    }

    // The number of device-change re-checks so far.
    int DevChanges() {
        std::lock_guard lock(m_);
        return devChanges_;
    }

    // Waits (on device-change events, not on a clock tick) for a re-check after
    // `mark` that leaves the port in the wanted state. The event comes after the
    // whole re-check, so a reopened port has purged its queues by then.
    bool WaitConnected(bool wanted, int mark, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, timeout,
                            [&] { return devChanges_ > mark && archiver_->PortConnected() == wanted; });
    }

    std::string ComError() {
        std::lock_guard lock(params_->SettingsLock);
        return params_->fComError;
    }

    // Command 1 answered with its 19 bytes and nothing else.
    static void ExpectTimeReply(TestPty& pty, const char* when) {
        SCOPED_TRACE(when);
        pty.Write(PlainFrame(1));
        auto reply = pty.Read(19, 5s);
        ASSERT_EQ(reply.size(), 19u);
        EXPECT_EQ(reply[0], 0x02);
        EXPECT_EQ(reply[1], 0x01);
        EXPECT_EQ(reply[2], 0x80);
        EXPECT_EQ(reply[18], 0x03);
        EXPECT_FALSE(pty.WaitReadable(50ms));
    }

    TempSettings settings_;
    TempDir devices_;
    std::unique_ptr<TQor_Params> params_;
    std::unique_ptr<TQor_Arhiver> archiver_;
    std::mutex m_;
    std::condition_variable cv_;
    int devChanges_ = 0;
    std::vector<std::string> log_;
};

TEST_F(PortPlugTest, UnpluggedPortIsClosedAndReopenedWithEmptyQueuesWhenItComesBack) {
    PortLink link(devices_.path() / "ttyPRINTER");
    auto first = std::make_unique<TestPty>();
    link.PointTo(first->SlavePath());
    StartArchiver(link.PathString());
    ASSERT_TRUE(archiver_->PortConnected()) << ComError();
    ExpectTimeReply(*first, "first device");

    // Pulling the adapter: its device disappears and so does its name.
    int mark = DevChanges();
    first->Unplug();
    link.Remove();
    ASSERT_TRUE(WaitConnected(false, mark)) << "the port stayed open after its device went away";

    // Bytes that wait on the new device before the port opens must not be taken
    // for the start of the printer's next frame.
    TestPty second;
    second.Write(std::string_view("\x02\x01\x00\x05", 4));
    ASSERT_TRUE(second.WaitQueuedAtSlave(4));
    mark = DevChanges();
    link.PointTo(second.SlavePath());
    ASSERT_TRUE(WaitConnected(true, mark)) << ComError();
    ExpectTimeReply(second, "device plugged back");
}

TEST_F(PortPlugTest, MissingPortLeavesItClosedWithItsError) {
    const std::string port = (devices_.path() / "ttyNONE").string();
    StartArchiver(port);
    EXPECT_FALSE(archiver_->PortConnected());
    EXPECT_EQ(ComError(), port + " nie istnieje.");
}

TEST_F(PortPlugTest, PortHeldByAnotherProgramLeavesItClosedWithItsError) {
    TestPty pty;
    auto other = CreateComPort();
    other->SetPort(pty.SlavePath());
    other->Open();
    StartArchiver(pty.SlavePath());
    EXPECT_FALSE(archiver_->PortConnected());
    EXPECT_EQ(ComError(), pty.SlavePath() + " nie istnieje lub jest używany przez inny program.");

    // Once the other program lets go, the next device change opens it.
    other->Close();
    archiver_->DeviceChanged();
    EXPECT_TRUE(archiver_->PortConnected());
}
} // namespace
