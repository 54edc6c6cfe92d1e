// Commands 3, 4, 5, 6 and 7, the report key and verification polls, and a
// restart in the middle of a part-mode report.
#include "handler_fixture.h"

#include "archive/THashManager.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

using namespace RequestBuilder;

namespace {

std::vector<std::uint8_t> Sha1Of(const std::string& s) {
    THashManager h;
    const TSha1Digest& d = h.HashBytes(s.data(), s.size());
    return {d.begin(), d.end()};
}
std::vector<std::uint8_t> Bytes(const Reply& r, std::size_t from, std::size_t count) {
    return {r.Data.begin() + from, r.Data.begin() + from + count};
}
std::vector<std::uint8_t> Bytes(const TPrinterKey& k) {
    return {k.begin(), k.end()};
}

TEST_F(HandlerTest, ARefusedOpenReportStillForgetsTheCurrentReport) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 1, kDay, 10, 0)), 0xAA);
    EXPECT_EQ(StatusOf(WithWrongChecksum(OpenReport(kPrinter, 7, 2, kDay, 10, 0))), 0xFE);
    EXPECT_TRUE(Stored().fCurrentReportFile.empty());
    EXPECT_EQ(StatusOf(WriteReportPart("AB")), 0xFF);
    EXPECT_EQ(StatusOf(CloseReport(KeyOf(1), kPrinter, 7, 1, kDay, 0)), 0xFF);
    EXPECT_EQ(StatusOf(ConfirmReport(0xAA)), 0xFF);
}

// A link below the archive (copied from a card, or planted) must never carry a
// write out of it: the request fails with 0x99 and nothing outside changes.
TEST_F(HandlerTest, NoWriteGoesThroughALinkBelowTheArchive) {
    OpenDisk7();
    const fs::path outside = dir.path() / "outside";
    WriteAll(outside / "file", "not the archive's");
    struct Case {
        const char* why;
        fs::path link; // made below the archive, pointing outside
        fs::path to;
        Request request;
    };
    const Case cases[] = {
        {"year folder", Disk(7) / "2012", outside, OpenReport(kPrinter, 7, 25, kDay, 10, 0)},
        {"report file", Disk(7) / "2012/02/25/0025.txt", outside / "file",
         OpenReport(kPrinter, 7, 25, kDay, 10, 0)},
        {"part file", Disk(7) / "0025.txt", outside / "file", OpenReport(kPrinter, 7, 25, kDay, 10, 2)},
        {"root report", Archive() / "ABC_12345678_0000.txt", outside / "file",
         OpenReport(kPrinter, 7, 0, kDay, 10, 0)},
        {"disk folder", Disk(8), outside, OpenDisk(kPrinter, 8, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::create_directories(c.link.parent_path());
        fs::create_symlink(c.to, c.link);
        EXPECT_EQ(StatusOf(c.request), 0x99);
        EXPECT_EQ(ReadAll(outside / "file"), "not the archive's");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        fs::remove(c.link);
    }
}

TEST_F(HandlerTest, OpenReportChecks) {
    OpenDisk7();
    struct Case {
        const char* why;
        Request request;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"other printer", OpenReport("ABD 12345678", 7, 1, kDay, 10, 0), 0xFF},
        {"other disk", OpenReport(kPrinter, 8, 1, kDay, 10, 0), 0xFF},
        {"report 2201", OpenReport(kPrinter, 7, 2201, kDay, 10, 0), 0xFF},
        {"mode 3", OpenReport(kPrinter, 7, 1, kDay, 10, 3), 0xFF},
        {"29 Feb 2011", OpenReport(kPrinter, 7, 1, {2011, 2, 29}, 10, 0), 0xFF},
        {"year 2008", OpenReport(kPrinter, 7, 1, {2008, 1, 1}, 10, 0), 0xFF},
        {"month 99 day 5", OpenReport(kPrinter, 7, 1, {2012, 99, 5}, 10, 0), 0xFF},
        {"fixed length", Resized(OpenReport(kPrinter, 7, 1, kDay, 10, 0), 40), 0xFE},
        {"lower case printer", OpenReport("abc_12345678", 7, 1, {2012, 2, 29}, 10, 0), 0xAA},
        {"month 99 day 99", OpenReport(kPrinter, 7, 1, {9999, 99, 99}, 10, 2), 0xAA},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusOf(c.request), c.status) << c.why;
    }
}

TEST_F(HandlerTest, OpenReportChoosesTheFileByNumberAndMode) {
    OpenDisk7();
    struct Case {
        std::uint16_t report;
        std::uint8_t mode;
        fs::path file;
        bool part;
    };
    const Case cases[] = {
        {0, 0, Archive() / "ABC_12345678_0000.txt", false},
        {9999, 0, Disk(7) / "9999.txt", false},
        {9999, 2, Disk(7) / "9999.txt", true},
        {26, 2, Disk(7) / "0026.txt", true},
        {25, 1, Disk(7) / "2012/02/25/0025.txt", false},
    };
    for (const Case& c : cases) {
        WriteAll(c.file, "old content");
        ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, c.report, kDay, 10, c.mode)), 0xAA) << c.file;
        EXPECT_EQ(fs::file_size(c.file), 0u) << "an existing file is emptied: " << c.file;
        TQor_Params stored = Stored();
        EXPECT_EQ(stored.fCurrentReportFile, c.file.string());
        EXPECT_EQ(stored.fReportSendMode, c.part);
    }
}

TEST_F(HandlerTest, RootReportNeedsNoCurrentDiskAndCreatesTheArchiveFolder) {
    fs::remove_all(Archive());
    EXPECT_EQ(StatusOf(OpenReport(kPrinter, 0, 0, kDay, 10, 0)), 0xAA);
    EXPECT_TRUE(fs::exists(Archive() / "ABC_12345678_0000.txt"));
}

TEST_F(HandlerTest, BlocksStopAtTheFirstNul) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 1, kDay, 10, 0)), 0xAA);
    EXPECT_EQ(StatusOf(Checksummed(4, std::vector<std::uint8_t>{'A', 'B', 0, 'C', 'D', 0, 0, 0})), 0xAA);
    EXPECT_EQ(StatusOf(Checksummed(4, std::vector<std::uint8_t>{0, 'X', 'Y', 0, 0, 0, 0, 0})), 0xFF);
    EXPECT_EQ(StatusOf(WithWrongChecksum(WriteReportPart("XY"))), 0xFE);
    EXPECT_EQ(ReadAll(Disk(7) / "2012/02/25/0001.txt"), "AB");
}

// 3 (part mode), 4, 5 with a wrong then the right length, the poll, 6 keep.
TEST_F(HandlerTest, PartModeReportIsMovedKeyedAndKept) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 26, kDay, 10, 2)), 0xAA);
    ASSERT_EQ(StatusOf(WriteReportPart("Hello, ")), 0xAA);
    EXPECT_EQ(StatusOf(CloseReport(KeyOf(5), kPrinter, 7, 26, kDay, 6)), 0xFF); // one byte short
    EXPECT_TRUE(arch->ReportStreamOpen());
    ASSERT_EQ(StatusOf(WriteReportPart("world")), 0xAA);
    EXPECT_EQ(StatusOf(CloseReport(KeyOf(5), kPrinter, 7, 9999, kDay, 12)), 0xFF); // 9999 is never closed
    EXPECT_EQ(StatusOf(Resized(CloseReport(KeyOf(5), kPrinter, 7, 26, kDay, 12), 48)), 0xFE);
    ASSERT_EQ(StatusOf(CloseReport(KeyOf(5), kPrinter, 7, 26, kDay, 12)), 0x00);

    Reply r = Poll(5);
    ASSERT_EQ(r.Wire.size(), 59u);
    EXPECT_EQ(r.Status, 0xAA);
    EXPECT_EQ(Bytes(r, 1, 24), Bytes(KeyOf(5)));
    EXPECT_EQ(Bytes(r, 25, 20), Sha1Of("Hello, world"));
    EXPECT_EQ(Bytes(r, 45, 4), std::vector<std::uint8_t>(4, 0));

    const fs::path stored = Disk(7) / "2012/02/25/0026.txt";
    EXPECT_EQ(ReadAll(stored), "Hello, world");
    EXPECT_FALSE(fs::exists(Disk(7) / "0026.txt"));
    EXPECT_EQ(fs::file_size(Disk(7) / "2012/02/25/0026.skt"), 48u);
    EXPECT_EQ(Stored().fCurrentReportFile, stored.string());

    EXPECT_EQ(StatusOf(ConfirmReport(0x42)), 0xFF);
    EXPECT_EQ(StatusOf(ConfirmReport(0xAA)), 0xAA);
    EXPECT_TRUE(Stored().fCurrentReportFile.empty());
    EXPECT_TRUE(fs::exists(stored));
    EXPECT_EQ(StatusOf(ConfirmReport(0xAA)), 0xFF);
}

TEST_F(HandlerTest, KeepBeforeTheKeyFileExistsIsRefusedAndDiscardDeletesBoth) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 1, kDay, 10, 0)), 0xAA);
    ASSERT_EQ(StatusOf(WriteReportPart("text")), 0xAA);
    EXPECT_EQ(StatusOf(ConfirmReport(0xAA)), 0xFF); // no key file yet
    ASSERT_EQ(StatusOf(CloseReport(KeyOf(1), kPrinter, 7, 1, kDay, 4)), 0x00);
    EXPECT_EQ(Poll(5).Status, 0xAA);
    EXPECT_EQ(StatusOf(ConfirmReport(0x99)), 0xAA);
    EXPECT_FALSE(fs::exists(Disk(7) / "2012/02/25/0001.txt"));
    EXPECT_FALSE(fs::exists(Disk(7) / "2012/02/25/0001.skt"));
    EXPECT_EQ(StatusOf(ConfirmReport(0x99)), 0xFF);
}

TEST_F(HandlerTest, ReportKeyPollAfterAFailedJobAnswers99) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 1, kDay, 0, 0)), 0xAA);
    fs::remove(Disk(7) / "2012/02/25/0001.txt"); // the job finds nothing to key
    ASSERT_EQ(StatusOf(CloseReport(KeyOf(1), kPrinter, 7, 1, kDay, 0)), 0x00);
    EXPECT_EQ(Poll(5).Status, 0x99);
}

// Before any verification ran the record reads "no job yet": 0xFF, never a
// success with zero data.
TEST_F(HandlerTest, VerificationPollBeforeAnyJobAnswersFF) {
    EXPECT_EQ(StatusOf(CheckFileKey(kPrinter, 0, 1, kDay)), 0xFF); // disk 0 refused
    EXPECT_EQ(Send(Repeat(), 7).Status, 0xFF);
}

TEST_F(HandlerTest, VerificationOfAStoredReportAndOfALabel) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 25, kDay, 10, 0)), 0xAA);
    ASSERT_EQ(StatusOf(WriteReportPart("report")), 0xAA);
    ASSERT_EQ(StatusOf(CloseReport(KeyOf(3), kPrinter, 7, 25, kDay, 6)), 0x00);
    ASSERT_EQ(Poll(5).Status, 0xAA);

    ASSERT_EQ(StatusOf(CheckFileKey(kPrinter, 7, 25, kDay)), 0x00);
    Reply r = Poll(7);
    ASSERT_EQ(r.Wire.size(), 83u);
    EXPECT_EQ(r.Status, 0xAA);
    EXPECT_EQ(Bytes(r, 1, 24), Bytes(KeyOf(3)));
    EXPECT_EQ(Bytes(r, 25, 20), Sha1Of("report"));
    EXPECT_EQ(std::string(r.Data.begin() + 45, r.Data.begin() + 58), std::string("ABC_12345678\0", 13));
    EXPECT_EQ(Bytes(r, 58, 15),
              (std::vector<std::uint8_t>{7, 0, 25, 0, 0xDC, 0x07, 2, 25, 0, 0, 0, 0, 0, 0, 0}));

    // A changed file no longer matches its key: 0x99.
    WriteAll(Disk(7) / "2012/02/25/0025.txt", "changed");
    ASSERT_EQ(StatusOf(CheckFileKey(kPrinter, 7, 25, kDay)), 0x00);
    EXPECT_EQ(Poll(7).Status, 0x99);
}

TEST_F(HandlerTest, VerificationPollAnswers00WhileTheJobRuns) {
    OpenDisk7();
    // The stored report is a pipe: the job reads it only once the test writes.
    const fs::path report = Disk(7) / "2012/02/25/0001.txt";
    fs::create_directories(report.parent_path());
    ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0);
    WriteAll(Disk(7) / "2012/02/25/0001.skt", std::string(48, '\0'));
    ASSERT_EQ(StatusOf(CheckFileKey(kPrinter, 7, 1, kDay)), 0x00);
    EXPECT_EQ(Send(Repeat(), 7).Status, 0x00);
    EXPECT_EQ(Send(Repeat(), 7).Status, 0x00);
    {
        const int fd = ::open(report.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    EXPECT_EQ(Poll(7).Status, 0x99); // the all-zero key file does not match
}

// The printer loses power in the middle of a part-mode report: the new
// archiver reopens the part file, the report goes on and closes with the
// length and digest of everything sent.
TEST_F(HandlerTest, RestartInTheMiddleOfAPartModeReport) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 3, kDay, 100, 2)), 0xAA);
    ASSERT_EQ(StatusOf(WriteReportPart("first half, ")), 0xAA);

    Restart();
    EXPECT_TRUE(arch->ReportStreamOpen());
    ASSERT_EQ(StatusOf(WriteReportPart("second half")), 0xAA);
    ASSERT_EQ(StatusOf(CloseReport(KeyOf(7), kPrinter, 7, 3, kDay, 23)), 0x00);
    Reply r = Poll(5);
    ASSERT_EQ(r.Status, 0xAA);
    EXPECT_EQ(Bytes(r, 25, 20), Sha1Of("first half, second half"));
    EXPECT_EQ(ReadAll(Disk(7) / "2012/02/25/0003.txt"), "first half, second half");
}

// The report key job moves a part file into its dated folder and saves the
// new path; the program may end at any step of that. After the restart the
// printer repeats command 5, and the report must be found, keyed and kept.
TEST_F(HandlerTest, ReportSurvivesACrashAtEachStepOfItsMove) {
    const struct {
        const char* step;
        bool pathSaved;     // the saved current report names the target
        bool partFileLeft;  // the part file still holds the report
        const char* target; // what lies at the target (nullptr: nothing)
    } cases[] = {
        {"before anything", false, true, nullptr},
        {"before anything, an older copy at the target", false, true, "older copy"},
        {"path saved", true, true, "older copy"},
        {"path saved, older copy deleted", true, true, nullptr},
        {"moved", true, false, "<report>"},
    };
    OpenDisk7();
    std::uint16_t number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ++number;
        const std::string text = "report " + std::to_string(number) + " of the day\n";
        char name[16];
        std::snprintf(name, sizeof name, "%.4u.txt", number);
        const fs::path part = Disk(7) / name;
        const fs::path target = Disk(7) / "2012/02/25" / name;
        ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, number, kDay, 100, 2)), 0xAA);
        ASSERT_EQ(StatusOf(WriteReportPart(text)), 0xAA);

        arch.reset(); // the program ends in the middle of the move
        if (!c.partFileLeft) fs::remove(part);
        if (c.target) WriteAll(target, std::string(c.target) == "<report>" ? text : c.target);
        {
            std::lock_guard lk(params->SettingsLock);
            params->fCurrentReportFile = (c.pathSaved ? target : part).string();
            params->WriteParams(false);
        }
        Restart();

        ASSERT_EQ(StatusOf(CloseReport(KeyOf(9), kPrinter, 7, number, kDay, text.size())), 0x00);
        Reply r = Poll(5);
        ASSERT_EQ(r.Status, 0xAA);
        EXPECT_EQ(Bytes(r, 25, 20), Sha1Of(text));
        EXPECT_EQ(ReadAll(target), text);
        EXPECT_FALSE(fs::exists(part));
        EXPECT_EQ(Stored().fCurrentReportFile, target.string());
        ASSERT_EQ(StatusOf(ConfirmReport(0xAA)), 0xAA);
    }
}

// The job never puts an empty or missing part file in the place of a report.
TEST_F(HandlerTest, AnEmptyPartFileNeverReplacesAStoredReport) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 4, kDay, 100, 2)), 0xAA);
    const fs::path target = Disk(7) / "2012/02/25/0004.txt";
    WriteAll(target, "the report");
    ASSERT_EQ(StatusOf(CloseReport(KeyOf(9), kPrinter, 7, 4, kDay, 0)), 0x00);
    ASSERT_EQ(Poll(5).Status, 0xAA);
    EXPECT_EQ(ReadAll(target), "the report");
    EXPECT_FALSE(fs::exists(Disk(7) / "0004.txt"));
    EXPECT_EQ(Stored().fCurrentReportFile, target.string());
}

TEST_F(HandlerTest, RestartRecreatesAMissingPartFile) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 3, kDay, 100, 2)), 0xAA);
    arch.reset();
    fs::remove(Disk(7) / "0003.txt");
    Restart();
    EXPECT_TRUE(arch->ReportStreamOpen());
    EXPECT_TRUE(fs::exists(Disk(7) / "0003.txt"));
}

} // namespace

namespace {
// A card copy over the current disk was cut between its two renames (where
// the file system cannot exchange two names): the disk folder, with the part
// file the printer is still sending, stands aside under the copy's retired
// name, and the half-built copy beside it. The next start puts the disk back
// before it reopens the part file, and clears the half copy.
TEST_F(HandlerTest, StartPutsBackADiskThatACutCopyLeftAside) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenReport(kPrinter, 7, 3, kDay, 100, 2)), 0xAA);
    ASSERT_EQ(StatusOf(WriteReportPart("acknowledged")), 0xAA);
    arch.reset();
    const fs::path aside = Archive() / ".brantovel-old-ABC_12345678.007.00000001";
    const fs::path half = Archive() / ".brantovel-copy-ABC_12345678.007.00000002";
    fs::rename(Disk(7), aside);
    WriteAll(half / "2012/02/25/0001.txt", "half");

    Restart();
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_FALSE(fs::exists(half));
    ASSERT_EQ(StatusOf(WriteReportPart(", and more")), 0xAA);
    EXPECT_EQ(ReadAll(Disk(7) / "0003.txt"), "acknowledged, and more");
}
} // namespace
