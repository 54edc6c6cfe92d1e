// The serial port against a pseudo-terminal: the master plays the printer.
#include "link/TComPort.h"
#include "pty.h"
#include "temp_dir.h"

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = TestPty::Bytes;
// Upper bound for every wait on the event thread, so a broken port makes a test fail instead of
// hang.
constexpr auto kWait = std::chrono::seconds(10);

// What the event thread delivered, for the test thread to wait on.
struct Delivery {
    std::mutex m;
    std::condition_variable cv;
    Bytes bytes;
    // The count passed to each OnRxChar call, in arrival order.
    std::vector<int> counts;
    int readMismatches = 0; // Read returned other than Count
    // Number of OnHangup calls seen.
    int hangups = 0;

    // Both handlers run on the port's event thread. The receive handler reads count bytes before
    // taking the lock, then records them under m and wakes any waiter. Only the first got bytes
    // are appended, so a short read shows up in readMismatches rather than as stray zero bytes.
    void Attach(TComPort& port) {
        port.OnRxChar = [this](TCustomComPort& sender, int count) {
            Bytes chunk(static_cast<size_t>(count));
            int got = sender.Read(chunk.data(), count);
            std::lock_guard lock(m);
            counts.push_back(count);
            if (got != count) ++readMismatches;
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
            cv.notify_all();
        };
        port.OnHangup = [this](TCustomComPort&) {
            std::lock_guard lock(m);
            ++hangups;
            cv.notify_all();
        };
    }
    // Returns true once at least n bytes have arrived in total, or false after kWait.
    bool WaitBytes(size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, kWait, [&] { return bytes.size() >= n; });
    }
    bool WaitHangup() {
        std::unique_lock lock(m);
        return cv.wait_for(lock, kWait, [&] { return hangups > 0; });
    }
};

// Each test gets a fresh pty whose slave is named as the port. SetUp only names it; each test
// opens the port itself.
class ComPortTest : public ::testing::Test {
  protected:
    void SetUp() override { port.SetPort(pty.SlavePath()); }
    // The port goes first, so that its event thread has ended before what it reports to.
    TestPty pty;
    Delivery delivery;
    TComPort port;
};

// The 256 byte values 0 to 255, once each and in order.
Bytes AllByteValues() {
    Bytes b(256);
    for (int i = 0; i < 256; ++i)
        b[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
    return b;
}

} // namespace

TEST_F(ComPortTest, BytesFromThePrinterArriveThroughOnRxChar) {
    delivery.Attach(port);
    port.Open();
    ASSERT_TRUE(port.Connected());

    pty.Write("hello");
    // The first five bytes must arrive before the full byte table is written, so the expected
    // order of the two writes is fixed.
    ASSERT_TRUE(delivery.WaitBytes(5));
    Bytes all = AllByteValues(); // control characters, NUL, XON/XOFF pass unchanged
    pty.Write(all);
    ASSERT_TRUE(delivery.WaitBytes(5 + all.size()));

    std::lock_guard lock(delivery.m);
    Bytes expected{'h', 'e', 'l', 'l', 'o'};
    expected.insert(expected.end(), all.begin(), all.end());
    EXPECT_EQ(delivery.bytes, expected);
    EXPECT_EQ(delivery.readMismatches, 0);
    // Chunks may be split anywhere, but no OnRxChar call may report a count of zero.
    for (int c : delivery.counts)
        EXPECT_GT(c, 0);
}

TEST_F(ComPortTest, WriteReachesThePrinterUnchanged) {
    port.Open();
    Bytes all = AllByteValues();
    // Write returns the number of bytes sent, and the master must read exactly the same 256 bytes
    // back.
    EXPECT_EQ(port.Write(all.data(), static_cast<int>(all.size())), 256);
    EXPECT_EQ(pty.Read(all.size()), all);
}

TEST_F(ComPortTest, InputCountAndClearBufferWhileTheHandlerWaits) {
    // The handler holds the event thread so the bytes stay queued.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::vector<int> counts;
    Bytes readInHandler;
    // The first call waits for release without reading. That keeps the five bytes in the input
    // queue, where InputCount and ClearBuffer can act on them. Later calls read what they are
    // given.
    port.OnRxChar = [&](TCustomComPort& sender, int count) {
        std::unique_lock lock(m);
        counts.push_back(count);
        if (!entered) {
            entered = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
            return;
        }
        Bytes chunk(static_cast<size_t>(count));
        chunk.resize(static_cast<size_t>(sender.Read(chunk.data(), count)));
        readInHandler.insert(readInHandler.end(), chunk.begin(), chunk.end());
        cv.notify_all();
    };
    port.Open();
    pty.Write("12345");
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, kWait, [&] { return entered; }));
    }
    // The five bytes may still be on their way into the queue.
    auto end = std::chrono::steady_clock::now() + kWait;
    // Polls until all five bytes are queued or kWait passes.
    while (port.InputCount() < 5 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_EQ(port.InputCount(), 5);
    // With the first flag set, the queued input is discarded and InputCount drops to 0.
    port.ClearBuffer(true, false);
    EXPECT_EQ(port.InputCount(), 0);
    {
        std::lock_guard lock(m);
        release = true;
        cv.notify_all();
    }
    // After the release, a new byte arrives. The handler must read only that byte, which shows
    // that the discarded five are never delivered.
    pty.Write("z");
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, kWait, [&] { return !readInHandler.empty(); }));
    EXPECT_EQ(readInHandler, Bytes{'z'});
    lock.unlock();
    port.Close(); // before the handler's locals go
}

TEST_F(ComPortTest, PropertiesOfTheEventThreadAreFixedWhileOpen) {
    port.Open();
    // The unary plus turns each captureless lambda into a plain function pointer, so both entries
    // share one type in the initializer list.
    for (auto assign : {+[](TComPort& p) { p.SetSyncMethod(TSyncMethod::smNone); },
                        +[](TComPort& p) { p.SetEventThreadPriority(TThreadPriority::tpHighest); }}) {
        try {
            assign(port);
            ADD_FAILURE() << "no EComPort";
        } catch (const EComPort& e) {
            // Code 14 is the refusal to change these properties while connected. The same setters
            // succeed once the port is closed.
            EXPECT_EQ(e.FCode, 14);
            EXPECT_STREQ(e.what(), "COM Port Error: Cannot set property while connected");
        }
    }
    port.Close();
    port.SetSyncMethod(TSyncMethod::smNone);
    port.SetEventThreadPriority(TThreadPriority::tpHighest);
    EXPECT_EQ(port.SyncMethod(), TSyncMethod::smNone);
    port.Open(); // the raised priority is taken where permitted, refused silently elsewhere
    EXPECT_TRUE(port.Connected());
}

TEST_F(ComPortTest, OperationsOnAClosedPortNameIt) {
    port.Open();
    port.Close();
    EXPECT_FALSE(port.Connected());
    try {
        // After Close every operation throws EComPort. ClearBuffer reports code 5, and because an
        // OS code accompanies it, the message ends with the slave path.
        port.ClearBuffer(true, true);
        ADD_FAILURE() << "no EComPort";
    } catch (const EComPort& e) {
        EXPECT_EQ(e.FCode, 5);
        EXPECT_EQ(std::string(e.what()), "COM Port Error: PurgeComm function failed on " + pty.SlavePath());
    }
    char b = 0;
    EXPECT_THROW(port.Read(&b, 1), EComPort);
    EXPECT_THROW(port.Write(&b, 1), EComPort);
    EXPECT_THROW(port.InputCount(), EComPort);
}

// Open fails with code 1 in four ways: a device `port` already holds, a device locked by another
// descriptor, a regular file that is not a terminal, and a missing path. Each error carries an OS
// code, so the message names the port.
TEST_F(ComPortTest, OpenFailsWithCode1WhenTheDeviceIsHeldOrUnusable) {
    port.Open();
    TComPort second;
    second.SetPort(pty.SlavePath());

    TestPty other;
    int held = ::open(other.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // LOCK_NB makes the lock attempt fail at once instead of blocking. The assertion requires that
    // this descriptor obtained the exclusive lock.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0); // another program holds it
    TComPort third;
    third.SetPort(other.SlavePath());

    TempDir dir;
    std::ofstream(dir.path() / "plain") << "x";
    TComPort notTty, missing;
    notTty.SetPort((dir.path() / "plain").string());
    missing.SetPort((dir.path() / "missing").string());

    for (TComPort* p : {&second, &third, &notTty, &missing}) {
        try {
            p->Open();
            ADD_FAILURE() << p->Port() << " opened";
        } catch (const EComPort& e) {
            EXPECT_EQ(e.FCode, 1) << p->Port();
            EXPECT_NE(e.FWinCode, -1);
            EXPECT_EQ(std::string(e.what()), "COM Port Error: Unable to open com port on " + p->Port());
        }
        EXPECT_FALSE(p->Connected());
    }
    ::close(held);
    // Closing the locking descriptor lets third open. Closing port then lets second open the
    // device port held.
    EXPECT_NO_THROW(third.Open());
    port.Close(); // releases the device: the event thread has ended and the device is closed
    EXPECT_NO_THROW(second.Open());
}

TEST_F(ComPortTest, CloseWaitsForTheHandlerThatIsRunning) {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::atomic<bool> handlerReturned{false};
    std::atomic<int> readInHandler{-1};
    // The handler blocks until released and then reads its one byte. Close, called from another
    // thread, must not return before the handler has finished, and the port must stay readable
    // meanwhile.
    port.OnRxChar = [&](TCustomComPort& sender, int count) {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        Bytes chunk(static_cast<size_t>(count));
        readInHandler = sender.Read(chunk.data(), count); // still usable while Close waits
        handlerReturned = true;
    };
    port.Open();
    pty.Write("x");
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, kWait, [&] { return entered; }));
    }
    bool returnedFirst = false;
    std::thread closer([&] {
        port.Close();
        // Records whether the handler had already returned when Close came back.
        returnedFirst = handlerReturned;
    });
    {
        std::lock_guard lock(m);
        release = true;
        cv.notify_all();
    }
    closer.join();
    EXPECT_TRUE(returnedFirst);
    EXPECT_EQ(readInHandler, 1);
    EXPECT_FALSE(port.Connected());
}

TEST_F(ComPortTest, CloseAbortsAWriteThatWaitsForTheLine) {
    // The printer stops reading: the handler's write fills the line and waits.
    // Closing aborts it (code 2) instead of waiting out its time-out.
    std::atomic<int> writeCode{0};
    std::atomic<bool> writing{false};
    // The handler writes far more than the pty holds while the master reads nothing, so Write
    // waits on the line until Close aborts it.
    port.OnRxChar = [&](TCustomComPort& sender, int count) {
        Bytes chunk(static_cast<size_t>(count));
        sender.Read(chunk.data(), count);
        Bytes flood(1 << 20, 0x55); // far more than the line holds; its time-out is a day
        writing = true;
        try {
            sender.Write(flood.data(), static_cast<int>(flood.size()));
        } catch (const EComPort& e) {
            writeCode = e.FCode;
        }
    };
    port.Open();
    pty.Write("x");
    // Spins until the handler is about to start its write.
    while (!writing)
        std::this_thread::yield();
    std::promise<void> closing;
    std::future<void> closed = closing.get_future();
    std::thread closer([&] {
        port.Close();
        closing.set_value();
    });
    // True if Close finished within kWait while the master was still not reading.
    const bool closedOnItsOwn = closed.wait_for(kWait) == std::future_status::ready;
    // Without the abort Close waits for the whole flood: let it through so
    // that the test ends (and fails).
    while (closed.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        pty.ReadAvailable();
    closer.join();
    EXPECT_TRUE(closedOnItsOwn);
    // Code 2 is the write-failure code, which the aborted Write must throw.
    EXPECT_EQ(writeCode, 2);
    EXPECT_FALSE(port.Connected());
}

TEST_F(ComPortTest, CloseFromInsideTheHandlerAndOpenAgain) {
    std::atomic<bool> closed{false};
    std::mutex m;
    std::condition_variable cv;
    // Close is called from the event thread itself, inside the handler. The test only passes if
    // that call returns and the port ends up closed.
    port.OnRxChar = [&](TCustomComPort& sender, int) {
        sender.Close();
        std::lock_guard lock(m);
        closed = true;
        cv.notify_all();
    };
    port.Open();
    pty.Write("x");
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, kWait, [&] { return closed.load(); }));
    }
    EXPECT_FALSE(port.Connected());
    // Clearing the handler keeps the reopened port from closing itself on any later byte.
    port.OnRxChar = nullptr;
    EXPECT_NO_THROW(port.Open());
    EXPECT_TRUE(port.Connected());
}

TEST_F(ComPortTest, UnpluggingRaisesOnHangupOnce) {
    delivery.Attach(port);
    port.Open();
    pty.Write("ab");
    ASSERT_TRUE(delivery.WaitBytes(2));
    // Unplugging closes the master. OnHangup must fire exactly once, and the port must stay
    // Connected until its owner calls Close.
    pty.Unplug();
    ASSERT_TRUE(delivery.WaitHangup());
    EXPECT_TRUE(port.Connected()); // until the owner closes it
    port.Close();
    std::lock_guard lock(delivery.m);
    EXPECT_EQ(delivery.hangups, 1);
}

TEST_F(ComPortTest, UnpluggingWithoutAReceiveHandlerStillRaisesOnHangup) {
    delivery.Attach(port);
    port.OnRxChar = nullptr;
    port.Open();
    // These bytes stay unread because no receive handler is set, and the hangup must still be
    // reported.
    pty.Write("waiting bytes nobody takes");
    pty.Unplug();
    EXPECT_TRUE(delivery.WaitHangup());
}

TEST_F(ComPortTest, AHandlerExceptionEndsTheEventThreadLikeAHangup) {
    delivery.Attach(port);
    // The exception ends the event thread. It must be kept for EventThreadError and reported
    // through OnHangup, just as a lost device is.
    port.OnRxChar = [](TCustomComPort&, int) { throw std::runtime_error("handler failed"); };
    port.Open();
    pty.Write("x");
    ASSERT_TRUE(delivery.WaitHangup());
    EXPECT_TRUE(port.EventThreadError() != nullptr);
    port.Close();
}

TEST_F(ComPortTest, PortAndSpeedChangesWhileOpen) {
    delivery.Attach(port);
    port.Open();
    port.SetBaudRate(TBaudRate::br115200);
    // 14400 has no standard terminal setting and is refused by the device, yet BaudRate still
    // reports the value that was set.
    port.SetBaudRate(TBaudRate::br14400); // no such speed on this system: refused silently
    EXPECT_EQ(port.BaudRate(), TBaudRate::br14400);

    TestPty next;
    // Changing the port while open closes the old device and opens the new one. The attached
    // handlers must then receive from the new pty.
    port.SetPort(next.SlavePath()); // closes and reopens on the new device
    EXPECT_TRUE(port.Connected());
    next.Write("n");
    ASSERT_TRUE(delivery.WaitBytes(1));
    TComPort former;
    former.SetPort(pty.SlavePath());
    // The first device was released, so another TComPort can open it.
    EXPECT_NO_THROW(former.Open()); // the first device was released
}

// A plain TComPort starts closed on COM1 at 9600 with thread sync at normal priority.
// CreateComPort gives a closed port set to no sync at the highest priority.
TEST(ComPortDefaultsTest, CreatedClosedWithTheLinkSettings) {
    TComPort plain;
    EXPECT_FALSE(plain.Connected());
    EXPECT_EQ(plain.Port(), "COM1");
    EXPECT_EQ(plain.BaudRate(), TBaudRate::br9600);
    EXPECT_EQ(plain.SyncMethod(), TSyncMethod::smThreadSync);
    EXPECT_EQ(plain.EventThreadPriority(), TThreadPriority::tpNormal);

    auto link = CreateComPort();
    auto& port = dynamic_cast<TComPort&>(*link);
    EXPECT_EQ(port.SyncMethod(), TSyncMethod::smNone);
    EXPECT_EQ(port.EventThreadPriority(), TThreadPriority::tpHighest);
    EXPECT_FALSE(port.Connected());
}
