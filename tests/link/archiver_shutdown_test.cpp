// The archiver's shutdown: running jobs are asked to stop before the port
// closes, and waited for before the archiver is gone.
#include "arhiver_fixture.h"

#include "archive/THashManager.h"
#include "archive/key_files.h"
#include "printer_number.h"
#include "request_builder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
constexpr TQor_Date kDay{2012, 2, 25};

TPrinterKey KeyOf(std::uint8_t first) {
    TPrinterKey k{};
    for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<std::uint8_t>(first + i);
    return k;
}

class ArchiverShutdown : public ArhiverTest {
  protected:
    void SetUp() override {
        Start();
        std::lock_guard lk(params->SettingsLock);
        params->FArchiveDir = Archive().string() + "/";
        params->FFreeDiskSpace = 0;
        fs::create_directories(Archive());
    }
    fs::path Archive() const { return dir.path() / "archive"; }
    std::uint8_t StatusOf(const Request& request) {
        const auto replies = Exchange(request.Wire);
        return replies.size() == 1 && replies[0].size() == 7 ? replies[0][5] : 0x5A;
    }
};

// A report that is a named pipe holds the disk key job at that report until
// the test writes to it: the job is "long" for exactly as long as the test says.
// Opens the pipe for writing once a reader (the job) has it open; -1 when none
// came within the time.
int WriterOnceRead(const fs::path& pipe, std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO || std::chrono::steady_clock::now() > until) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(ArchiverShutdown, StopsARunningDiskKeyJobAndWaitsForIt) {
    ASSERT_EQ(StatusOf(RequestBuilder::OpenDisk(kPrinter, 7, false)), 0xAA);
    const fs::path day = Archive() / "ABC_12345678.007/2012/02/25";
    fs::create_directories(day);
    ASSERT_EQ(::mkfifo((day / "0001.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((day / "0002.txt").c_str(), 0600), 0);
    THashManager sha1;
    const TSha1Digest empty = sha1.HashBytes("", 0); // what report 1 will hold
    WriteKeyFile(day / "0001.skt", KeyOf(1), EncodeDigest(empty, SharedCipher()));
    WriteKeyFile(day / "0002.skt", KeyOf(2), EncodeDigest(empty, SharedCipher()));
    ASSERT_EQ(StatusOf(RequestBuilder::StartDiskKey(kPrinter, 7, 1, kDay, 2, kDay)), 0xAA);

    const int report1 = WriterOnceRead(day / "0001.txt", std::chrono::seconds(20));
    ASSERT_GE(report1, 0) << "the job never came to report 1";
    std::thread shutdown([this] { arch.reset(); });
    // The port closes after the jobs were asked to stop; the job is still at report 1.
    for (auto log = port->Log(); std::find(log.begin(), log.end(), "close") == log.end(); log = port->Log())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(report1); // report 1 ends: the job would go on with report 2
    shutdown.join();

    const int report2 = ::open((day / "0002.txt").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_LT(report2, 0) << "a job still reads report 2 after the archiver has gone";
    if (report2 >= 0) {
        ::close(report2); // let it end before the test's folders go
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}
} // namespace
