// Commands 2, 9, 10, 23 and 25 against a real archive folder.
#include "archive/THashManager.h"
#include "archive/key_files.h"
#include "handler_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace RequestBuilder;

namespace {

TEST_F(HandlerTest, OpenDiskCreatesTheFolderAndMakesItCurrentPersisted) {
    EXPECT_EQ(StatusOf(OpenDisk(kPrinter, 7, false)), 0xAA);
    EXPECT_TRUE(fs::is_directory(Disk(7)));
    TQor_Params stored = Stored();
    EXPECT_EQ(stored.fCurrentDiskDir, Disk(7).string() + "/");
    EXPECT_EQ(stored.fCurrentCashRegister, "ABC 12345678");
    EXPECT_EQ(stored.fCurrentDiskNumber, 7);
    // No wipe ran in this run: the poll after 2 reports failure.
    EXPECT_EQ(Send(Repeat(), 2).Status, 0x99);
}

// A run with another archive folder (brantovel-cli run --archive) neither goes
// on with the stored disk and part file nor writes into their folder; a later
// run with the stored folder goes on with them.
TEST_F(HandlerTest, CurrentDiskOutsideTheArchiveFolderInEffectIsSetAside) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 3, kDay, 100, 2)), 0xAA);
    ASSERT_EQ(StatusOf(WriteReportPart("first half, ")), 0xAA);
    const fs::path part = Disk(7) / "0003.txt";

    arch.reset();
    const fs::path other = dir.path() / "other archive";
    fs::create_directories(other);
    params->OverrideForRun(&TQor_Params::FArchiveDir, other.string() + "/");
    errors.clear();
    Start();
    EXPECT_FALSE(arch->ReportStreamOpen());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(Disk(7).string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find(part.string()), std::string::npos) << errors[1];
    EXPECT_EQ(StatusOf(WriteReportPart("lost?")), 0xFF);
    EXPECT_EQ(ReadAll(part), "first half, ");
    EXPECT_TRUE(fs::is_empty(other));
    EXPECT_EQ(Stored().fCurrentReportFile, part.string()) << "the stored position is kept";

    Restart(); // the stored archive folder again
    EXPECT_TRUE(arch->ReportStreamOpen());
    ASSERT_EQ(StatusOf(WriteReportPart("second half")), 0xAA);
    EXPECT_EQ(ReadAll(part), "first half, second half");
}

// Key and label files are written to a temporary file and renamed into place;
// a crash between the two leaves the temporary file, which opening the disk
// folder again removes (other files stay).
TEST_F(HandlerTest, OpeningADiskFolderRemovesTheTemporaryFilesACrashLeft) {
    const std::vector<std::string> leftovers = {"ETYKIETA_001.skt.0123456789abcdef3.tmp",
                                                "2012/02/25/0001.skt.fedcba987654321012.tmp"};
    const std::vector<std::string> kept = {"notes.tmp", "2012/02/25/0001.skt.tmp", "2012/02/25/0001.txt"};
    for (const auto& openDisk : {OpenDisk(kPrinter, 7, true), StartDiskKey(kPrinter, 7, 1, kDay, 1, kDay)}) {
        for (const auto& name : leftovers)
            WriteAll(Disk(7) / name, "half a key");
        for (const auto& name : kept)
            WriteAll(Disk(7) / name, "kept");
        const std::uint8_t status = StatusOf(openDisk);
        ASSERT_TRUE(status == 0xAA || status == 0x00) << static_cast<int>(status);
        for (const auto& name : leftovers)
            EXPECT_FALSE(fs::exists(Disk(7) / name)) << name;
        for (const auto& name : kept)
            EXPECT_TRUE(fs::exists(Disk(7) / name)) << name;
    }
}

TEST_F(HandlerTest, OpenDiskRefusals) {
    struct Case {
        const char* why;
        Request request;
        std::uint8_t status;
    };
    Request wrongLen = Resized(OpenDisk(kPrinter, 7, false), 17);
    Request noNul = Checksummed(2, [] {
        std::vector<std::uint8_t> d(16, 0);
        std::memcpy(d.data(), "ABC 123456789", 13); // 13 characters, no NUL
        d[13] = 7;
        return d;
    }());
    const Case cases[] = {
        {"disk 0", OpenDisk(kPrinter, 0, false), 0xFF},
        {"disk 1000", OpenDisk(kPrinter, 1000, false), 0xFF},
        {"separator", OpenDisk("ABC-12345678", 7, false), 0xFF},
        {"13 characters", noNul, 0xFF},
        {"hidden folder name", OpenDisk("..  12345678", 7, false), 0xFF},
        {"checksum", WithWrongChecksum(OpenDisk(kPrinter, 7, false)), 0xFE},
        {"fixed length", wrongLen, 0xFE},
    };
    for (const Case& c : cases) {
        auto writes = Raw(c.request.Wire);
        ASSERT_EQ(writes.size(), 1u) << c.why;
        ASSERT_EQ(writes[0].size(), 7u) << c.why;
        EXPECT_EQ(writes[0][5], c.status) << c.why;
    }
    EXPECT_TRUE(fs::is_empty(Archive()));
}

TEST_F(HandlerTest, OpenDiskAnswersF0WhenTheDriveIsTooFull) {
    {
        std::lock_guard lk(params->SettingsLock);
        params->FFreeDiskSpace = 2000000000; // 2e15 bytes
    }
    EXPECT_EQ(StatusOf(OpenDisk(kPrinter, 7, true)), 0xF0);
    EXPECT_FALSE(fs::exists(Disk(7)));
}

TEST_F(HandlerTest, OpenDiskKeepsAnExistingFolderWithTheKeepFlag) {
    WriteAll(Disk(7) / "0001.txt", "kept");
    EXPECT_EQ(StatusOf(OpenDisk(kPrinter, 7, true)), 0xAA);
    EXPECT_EQ(ReadAll(Disk(7) / "0001.txt"), "kept");
    EXPECT_EQ(Stored().fCurrentDiskDir, Disk(7).string() + "/"); // and it is the current disk now
}

TEST_F(HandlerTest, OneWipePerRun) {
    WriteAll(Disk(7) / "0001.txt", "old");
    WriteAll(Disk(8) / "0001.txt", "old");
    EXPECT_EQ(StatusOf(OpenDisk(kPrinter, 7, false)), 0x00);
    EXPECT_EQ(Poll(2).Status, 0xAA);
    EXPECT_TRUE(fs::is_directory(Disk(7)));
    EXPECT_TRUE(fs::is_empty(Disk(7)));
    EXPECT_EQ(Stored().fCurrentDiskDir, Disk(7).string() + "/");

    // The same folder again: no new job, the poll keeps the first result.
    WriteAll(Disk(7) / "0002.txt", "new");
    EXPECT_EQ(StatusOf(OpenDisk(kPrinter, 7, false)), 0x00);
    EXPECT_EQ(Poll(2).Status, 0xAA);
    EXPECT_TRUE(fs::exists(Disk(7) / "0002.txt"));
    // Another folder: refused until the program restarts.
    EXPECT_EQ(StatusOf(OpenDisk(kPrinter, 8, false)), 0x99);
    EXPECT_TRUE(fs::exists(Disk(8) / "0001.txt"));
}

// A printer number carrying a letter of the code page beyond ASCII (0xA3,
// L with stroke): the wipe empties its folder like any other.
TEST_F(HandlerTest, WipeOfADiskWhosePrinterNumberHasAPolishLetter) {
    const std::string printer = "AB\xA3 12345678";
    const fs::path disk = Archive() / "AB\xC5\x81_12345678.007"; // the name in UTF-8
    WriteAll(disk / "0001.txt", "old");
    EXPECT_EQ(StatusOf(OpenDisk(printer, 7, false)), 0x00);
    EXPECT_EQ(Poll(2).Status, 0xAA);
    EXPECT_TRUE(fs::is_directory(disk));
    EXPECT_TRUE(fs::is_empty(disk));
    EXPECT_EQ(Stored().fCurrentDiskDir, disk.string() + "/");
    EXPECT_EQ(Stored().fCurrentCashRegister, "AB\xC5\x81 12345678");
}

TEST_F(HandlerTest, GetDiskKeyWithoutACurrentDiskAnswers63AndStillArmsThePoll) {
    EXPECT_EQ(StatusOf(GetDiskKey()), 0x63);
    EXPECT_EQ(Send(Repeat(), 9).Status, 0x01); // no disk key job in this run
}

TEST_F(HandlerTest, StartDiskKeyWithReportZeroChangesNothing) {
    OpenDisk7();
    EXPECT_EQ(StatusOf(StartDiskKey(kPrinter, 7, 0, {}, 5, {})), 0xAA);
    EXPECT_FALSE(Stored().fReportSendMode);
    EXPECT_EQ(StatusOf(GetDiskKey()), 0x00);
    EXPECT_EQ(Send(Repeat(), 9).Status, 0x01);
}

TEST_F(HandlerTest, StartDiskKeyNeedsTheDiskFolder) {
    EXPECT_EQ(StatusOf(StartDiskKey(kPrinter, 7, 1, {}, 1, {})), 0x99);
    EXPECT_FALSE(fs::exists(Disk(7)));
    EXPECT_TRUE(Stored().fCurrentReportFile.empty());
}

TEST_F(HandlerTest, StartDiskKeyForAMissingDiskLeavesARunningDiskKeyJobAlone) {
    OpenDisk7();
    // Report 1 with a key file that does not match it.
    WriteAll(Disk(7) / "2012" / "02" / "25" / "0001.txt", "report 1");
    WriteAll(Disk(7) / "2012" / "02" / "25" / "0001.skt", std::string(48, '\0'));
    {
        // The running job waits at report 1 for the shared SHA-1 calculator held here.
        std::unique_lock sha1(SharedSHA1Lock());
        EXPECT_EQ(StatusOf(StartDiskKey(kPrinter, 7, 1, kDay, 2, kDay)), 0xAA);
        EXPECT_EQ(StatusOf(StartDiskKey(kPrinter, 8, 1, kDay, 1, kDay)), 0x99); // disk 8 has no folder
    }
    EXPECT_EQ(StatusOf(GetDiskKey()), 0x00);
    // The job ran on to its own end (report 1 does not match), not stopped by the refused request.
    Reply poll = Poll(9);
    EXPECT_EQ(poll.Status, 0x02);
    EXPECT_EQ(poll.Data[36], 1);
}

TEST_F(HandlerTest, StartDiskKeyReopensAnExistingPartFileAndAppends) {
    OpenDisk7();
    WriteAll(Disk(7) / "0004.txt", "AB");
    EXPECT_EQ(StatusOf(StartDiskKey(kPrinter, 7, 1, kDay, 3, kDay)), 0xAA);
    EXPECT_EQ(Stored().fCurrentReportFile, (Disk(7) / "0004.txt").string());
    EXPECT_TRUE(Stored().fReportSendMode);
    EXPECT_EQ(StatusOf(WriteReportPart("CD")), 0xAA);
    EXPECT_EQ(ReadAll(Disk(7) / "0004.txt"), "ABCD");
    // Reports 1..3 are missing, and the dates have no day folders: outcome 3.
    EXPECT_EQ(StatusOf(GetDiskKey()), 0x00);
    Reply r = Poll(9);
    ASSERT_TRUE(r.IsLong());
    EXPECT_EQ(r.Status, 0x02);
}

TEST_F(HandlerTest, WriteDiskKeyFileBeforeASuccessfulJobIsRefused) {
    OpenDisk7();
    Reply r = Send(WriteDiskKeyFile(KeyOf(1), kPrinter, 7));
    EXPECT_EQ(r.Status, 0xFF);
    EXPECT_EQ(r.Wire.size(), 7u);
    EXPECT_EQ(StatusOf(Resized(WriteDiskKeyFile(KeyOf(1), kPrinter, 7), 41)), 0xFE);
}

// A whole disk key round: 23 over an empty range (end below start), 9 and the
// poll, 25 writing the key file and clearing leftovers, 10 keep and discard.
TEST_F(HandlerTest, DiskKeyRoundWritesTheKeyFileAndClearsLeftovers) {
    OpenDisk7();
    WriteAll(Disk(7) / "9999.txt", "x");
    WriteAll(Disk(7) / "0003.txt", "x");
    WriteAll(Disk(7) / "0003.skt", "x");
    WriteAll(Disk(7) / "x12345.txt", "x");
    WriteAll(Disk(7) / "etykieta_001.txt", "label");
    WriteAll(Disk(7) / "etykieta_001.skt", "label");
    fs::create_directories(Disk(7) / "0005.txt"); // a folder: it cannot go as a file
    WriteAll(Disk(7) / "0005.skt", "x");
    WriteAll(Disk(7) / "0002.skt", "x");
    EXPECT_EQ(StatusOf(StartDiskKey(kPrinter, 7, 2, kDay, 1, kDay)), 0xAA); // next part file 0002.txt, open
    ASSERT_TRUE(arch->ReportStreamOpen());
    EXPECT_EQ(StatusOf(GetDiskKey()), 0x00);
    Reply poll = Poll(9);
    ASSERT_TRUE(poll.IsLong());
    ASSERT_EQ(poll.Wire.size(), 59u);
    EXPECT_EQ(poll.Status, 0xAA);
    const std::vector<std::uint8_t> sha1OfNothing = {0xda, 0x39, 0xa3, 0xee, 0x5e, 0x6b, 0x4b,
                                                     0x0d, 0x32, 0x55, 0xbf, 0xef, 0x95, 0x60,
                                                     0x18, 0x90, 0xaf, 0xd8, 0x07, 0x09};
    EXPECT_EQ(std::vector<std::uint8_t>(poll.Data.begin() + 1, poll.Data.begin() + 21), sha1OfNothing);
    EXPECT_EQ(std::string(poll.Data.begin() + 21, poll.Data.begin() + 34), std::string("ABC 12345678\0", 13));
    EXPECT_EQ(poll.Data[34], 7);
    EXPECT_EQ(std::vector<std::uint8_t>(poll.Data.begin() + 36, poll.Data.end()),
              std::vector<std::uint8_t>(13, 0));

    Reply r = Send(WriteDiskKeyFile(KeyOf(9), "abc_12345678", 7));
    ASSERT_EQ(r.Wire.size(), 59u);
    EXPECT_EQ(r.Status, 0xAA);
    EXPECT_EQ(std::vector<std::uint8_t>(r.Data.begin() + 1, r.Data.begin() + 25), KeyBytes(9));
    EXPECT_EQ(std::vector<std::uint8_t>(r.Data.begin() + 25, r.Data.begin() + 45), sha1OfNothing);
    const fs::path skt = Disk(7) / "ABC_12345678_007.skt";
    EXPECT_EQ(fs::file_size(skt), 48u);

    // A leftover that stays (the open part file, the folder) still loses its key file.
    for (const char* gone : {"9999.txt", "0003.txt", "0003.skt", "x12345.txt", "0005.skt", "0002.skt"})
        EXPECT_FALSE(fs::exists(Disk(7) / gone)) << gone;
    for (const char* kept : {"0002.txt", "0005.txt", "etykieta_001.txt", "etykieta_001.skt"})
        EXPECT_TRUE(fs::exists(Disk(7) / kept)) << kept; // the open part file and the label stay
    EXPECT_TRUE(arch->ReportStreamOpen());

    EXPECT_EQ(StatusOf(ConfirmDiskKey(0xAA)), 0xAA);
    EXPECT_TRUE(fs::exists(skt));
    EXPECT_EQ(StatusOf(ConfirmDiskKey(0x12)), 0xFF);
    EXPECT_EQ(StatusOf(ConfirmDiskKey(0x99)), 0xAA);
    EXPECT_FALSE(fs::exists(skt));
    EXPECT_EQ(StatusOf(ConfirmDiskKey(0x99)), 0xFF);
    // Another disk number than the job's is refused.
    EXPECT_EQ(StatusOf(WriteDiskKeyFile(KeyOf(9), kPrinter, 8)), 0xFF);
}

TEST_F(HandlerTest, RepeatAfterCommand25GetsNoAnswer) {
    OpenDisk7();
    Send(WriteDiskKeyFile(KeyOf(1), kPrinter, 7));
    EXPECT_TRUE(Raw(Repeat().Wire).empty());
}

// Printer numbers that pass the link's prefix and digit tests but would name a
// folder outside the archive are refused before any name is formed.
TEST_F(HandlerTest, HostilePrinterNumbersCreateNothingOutsideTheArchive) {
    for (const char* hostile : {"A/. 12345678", "../ 12345678", "A\\. 12345678", "A/B_12345678"}) {
        EXPECT_EQ(StatusOf(OpenDisk(hostile, 7, false)), 0xFF) << hostile;
        EXPECT_EQ(StatusOf(OpenReport(hostile, 7, 0, kDay, 10, 0)), 0xFF) << hostile;
        EXPECT_EQ(StatusOf(StartDiskKey(hostile, 7, 1, {}, 1, {})), 0xFF) << hostile;
        EXPECT_EQ(StatusOf(CheckFileKey(hostile, 7, 1, kDay)), 0xFF) << hostile;
    }
    EXPECT_TRUE(EverythingOutsideArchive().empty());
    EXPECT_TRUE(fs::is_empty(Archive()));
}

} // namespace

namespace {

// A stored report changed after it was keyed: the disk key poll reports the
// report's number, its date from the folders and its present length.
TEST_F(HandlerTest, DiskKeyPollReportsAChangedReport) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(RequestBuilder::OpenReport(kPrinter, 7, 1, kDay, 10, 0)), 0xAA);
    ASSERT_EQ(StatusOf(RequestBuilder::WriteReportPart("abc")), 0xAA);
    ASSERT_EQ(StatusOf(RequestBuilder::CloseReport(KeyOf(1), kPrinter, 7, 1, kDay, 3)), 0x00);
    ASSERT_EQ(Poll(5).Status, 0xAA);
    ASSERT_EQ(StatusOf(RequestBuilder::ConfirmReport(0xAA)), 0xAA);
    WriteAll(Disk(7) / "2012/02/25/0001.txt", "abcdefg");

    ASSERT_EQ(StatusOf(RequestBuilder::StartDiskKey(kPrinter, 7, 1, kDay, 1, kDay)), 0xAA);
    ASSERT_EQ(StatusOf(RequestBuilder::GetDiskKey()), 0x00);
    Reply r = Poll(9);
    ASSERT_EQ(r.Wire.size(), 59u);
    EXPECT_EQ(r.Status, 0x02);
    EXPECT_EQ(std::vector<std::uint8_t>(r.Data.begin() + 1, r.Data.begin() + 21),
              std::vector<std::uint8_t>(20, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(r.Data.begin() + 34, r.Data.end()),
              (std::vector<std::uint8_t>{7, 0, 1, 0, 0xDC, 0x07, 2, 25, 7, 0, 0, 0, 0, 0, 0}));
    // 25 needs a successful job.
    EXPECT_EQ(StatusOf(RequestBuilder::WriteDiskKeyFile(KeyOf(1), kPrinter, 7)), 0xFF);
}

// A report that is a named pipe holds the disk key job at that report until
// the test writes to it: the job is "long" for exactly as long as the test says.
namespace {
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
} // namespace

// The disk family asked to stop its jobs (as the archiver does when it ends):
// the disk key job ends before it reads the next report.
TEST_F(HandlerTest, DiskKeyJobAskedToStopEndsBeforeTheNextReport) {
    OpenDisk7();
    const fs::path day = Disk(7) / "2012/02/25";
    fs::create_directories(day);
    ASSERT_EQ(::mkfifo((day / "0001.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((day / "0002.txt").c_str(), 0600), 0);
    THashManager sha1;
    const TSha1Digest empty = sha1.HashBytes("", 0); // what report 1 will hold
    WriteKeyFile(day / "0001.skt", KeyOf(1), EncodeDigest(empty, SharedCipher()));
    WriteKeyFile(day / "0002.skt", KeyOf(2), EncodeDigest(empty, SharedCipher()));
    ASSERT_EQ(StatusOf(StartDiskKey(kPrinter, 7, 1, kDay, 2, kDay)), 0xAA);

    const int report1 = WriterOnceRead(day / "0001.txt", std::chrono::seconds(20));
    ASSERT_GE(report1, 0) << "the job never came to report 1";
    arch->Disk.AskJobsToStop();
    ::close(report1); // report 1 ends: the job would go on with report 2
    ASSERT_TRUE(arch->WaitForJobs(std::chrono::seconds(20)));

    const int report2 = ::open((day / "0002.txt").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_LT(report2, 0) << "the job read report 2 after it was asked to stop";
    if (report2 >= 0) ::close(report2);
}
} // namespace
