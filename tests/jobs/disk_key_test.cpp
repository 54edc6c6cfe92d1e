// Job 5: the reports of a range verified and the disk digest computed.
#include "job_fixture.h"

#include <mutex>

namespace fs = std::filesystem;

// Builds job-5 records for disk 7 of kPrinter under diskDir, and stores reports together with
// their key files in the layout the job reads.
class DiskKeyTest : public JobTest {
  protected:
    // The default range covers all of 2012. ErrorReportDate starts empty so the tests see what the
    // job fills in. The braced record is a prvalue, so returning it needs no copy.
    TthrDiskKeyParams Record(std::uint16_t first, std::uint16_t last, TQor_Date from = {2012, 1, 1},
                             TQor_Date to = {2012, 12, 31}) {
        // Records hold atomics and are never copied: built in place.
        return TthrDiskKeyParams{.DiskDir = diskDir,
                                 .CashRegister = kPrinter,
                                 .DiskNumber = 7,
                                 .FiscalReportStart = first,
                                 .ReportDateStart = from,
                                 .FiscalReportEnd = last,
                                 .ReportDateEnd = to,
                                 .ErrorReportDate = {}};
    }
    // Each number gets a different text, so every report has its own digest.
    static std::string Text(int n) { return "report number " + std::to_string(n); }
    // Names report n with four zero-padded digits, e.g. 3 gives "0003.txt". dated must end in '/'.
    // WriteKeyedFile also writes the matching key file.
    void Store(const std::string& dated, int n) {
        char name[16];
        std::snprintf(name, sizeof name, "%.4d.txt", n);
        WriteKeyedFile(diskDir + dated + name, Text(n));
    }
    // Concatenates the 20-byte digests in the given order and hashes the result once: three texts
    // give 60 bytes hashed.
    static TSha1Digest DigestOfDigests(std::initializer_list<std::string> texts) {
        std::string all;
        for (const auto& t : texts) {
            const TSha1Digest d = Sha1Of(t);
            all.append(d.begin(), d.end());
        }
        return Sha1Of(all);
    }
};

// A first number of 5 after a last of 4 leaves the range empty. The job still ends done, with the
// SHA-1 of empty input.
TEST_F(DiskKeyTest, EmptyRangeGivesTheDigestOfEmptyInput) {
    fs::create_directories(diskDir);
    auto record = Record(5, 4);
    ASSERT_EQ(Run(record), kResultDone);
    EXPECT_EQ(record.sha1Key, Sha1Of(""));
}

TEST_F(DiskKeyTest, DiskDigestIsTheDigestOfTheReportDigestsInNumberOrder) {
    Store("2012/02/25/", 1);
    auto one = Record(1, 1);
    ASSERT_EQ(Run(one), kResultDone);
    EXPECT_EQ(one.sha1Key, DigestOfDigests({Text(1)})); // not the report's own digest
    EXPECT_NE(one.sha1Key, Sha1Of(Text(1)));

    Store("2012/02/26/", 2);
    Store("2012/03/01/", 3);
    auto three = Record(1, 3);
    ASSERT_EQ(Run(three), kResultDone);
    EXPECT_EQ(three.sha1Key, DigestOfDigests({Text(1), Text(2), Text(3)}));
}

// Report 2 is rewritten after its key. The job names it, takes its date from the folder 2012/03/09
// and its size from the new text, and leaves the digest zero.
TEST_F(DiskKeyTest, ChangedReportGives2WithItsNumberDateAndSize) {
    Store("2012/02/25/", 1);
    Store("2012/03/09/", 2);
    const std::string changed = "changed after the key was written";
    WriteText(diskDir + "2012/03/09/0002.txt", changed);
    auto record = Record(1, 2);
    ASSERT_EQ(Run(record), kResultMismatch);
    EXPECT_EQ(record.ErrorFiscalReport, 2);
    EXPECT_EQ(record.ErrorReportDate, (TQor_Date{2012, 3, 9}));
    EXPECT_EQ(record.ErrorReportLength, changed.size());
    EXPECT_EQ(record.sha1Key, TSha1Digest{});
}

// A key file cut to 30 bytes counts as a mismatch, while a missing key file, tested below, fails
// the job.
TEST_F(DiskKeyTest, ShortKeyFileIsAMismatch) {
    Store("2012/02/25/", 1);
    fs::resize_file(diskDir + "2012/02/25/0001.skt", 30);
    auto record = Record(1, 1);
    EXPECT_EQ(Run(record), kResultMismatch);
    EXPECT_EQ(record.ErrorFiscalReport, 1);
}

// Number 3 exists, but in a 2013 folder past the range end of 2012-12-31, so it is reported
// missing just like the absent number 2.
TEST_F(DiskKeyTest, ReportWithoutFileInTheRangeGives3) {
    Store("2012/02/25/", 1);
    Store("2013/01/02/", 3); // lies in a dated folder after the range's last date
    auto missing = Record(1, 2);
    ASSERT_EQ(Run(missing), kResultMissingReport);
    EXPECT_EQ(missing.ErrorFiscalReport, 2);

    auto outside = Record(3, 3);
    ASSERT_EQ(Run(outside), kResultMissingReport);
    EXPECT_EQ(outside.ErrorFiscalReport, 3);
    EXPECT_EQ(outside.sha1Key, TSha1Digest{});
}

// Year 0, month 0, 30 February, and 29 February of 2011, each tried as the start and as the end of
// the range.
TEST_F(DiskKeyTest, InvalidRangeDateGives1) {
    Store("2012/02/25/", 1);
    for (TQor_Date bad :
         {TQor_Date{0, 1, 1}, TQor_Date{2012, 0, 1}, TQor_Date{2012, 2, 30}, TQor_Date{2011, 2, 29}}) {
        auto asStart = Record(1, 1, bad, {2012, 12, 31});
        EXPECT_EQ(Run(asStart), kResultFailed);
        auto asEnd = Record(1, 1, {2012, 1, 1}, bad);
        EXPECT_EQ(Run(asEnd), kResultFailed);
    }
}

TEST_F(DiskKeyTest, MissingKeyFileGives1) {
    Store("2012/02/25/", 1);
    fs::remove(diskDir + "2012/02/25/0001.skt");
    auto record = Record(1, 1);
    EXPECT_EQ(Run(record), kResultFailed);
}

// Both files hold number 5. The 2012/02/28 path sorts before 2012/03/01, and its upper-case
// extension is still accepted.
TEST_F(DiskKeyTest, OfTwoFilesOfOneNumberThePathThatSortsFirstIsUsed) {
    Store("2012/03/01/", 5);
    WriteKeyedFile(diskDir + "2012/02/28/0005.TXT", "the earlier copy");
    auto record = Record(5, 5);
    ASSERT_EQ(Run(record), kResultDone);
    EXPECT_EQ(record.sha1Key, DigestOfDigests({"the earlier copy"}));
}

// Two ways to stop: the flag set before the job starts, and Terminate called while it runs.
TEST_F(DiskKeyTest, StopRequestEndsTheJobBetweenTwoReports) {
    for (int n = 1; n <= 3; ++n)
        Store("2012/02/25/", n);

    auto flagged = Record(1, 3);
    flagged.Terminate = true;
    EXPECT_EQ(Run(flagged), kResultFailed);
    EXPECT_EQ(flagged.sha1Key, TSha1Digest{});

    auto asked = Record(1, 3);
    std::shared_ptr<TThreadFunc> job;
    {
        // The first report cannot be hashed while the calculator is held, so
        // the stop request is in before the job reaches the second one.
        std::lock_guard hold(SharedSHA1Lock());
        job = TThreadFunc::Start(asked, params);
        job->Terminate();
    }
    // WaitFor returns true once the job has ended; the result is then read with LoadResult.
    ASSERT_TRUE(job->WaitFor());
    EXPECT_EQ(LoadResult(asked), kResultFailed);
    EXPECT_EQ(asked.sha1Key, TSha1Digest{});
}
