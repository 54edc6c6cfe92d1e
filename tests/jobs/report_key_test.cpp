// Job 3: a finished report put in place, and its key file.
#include "job_fixture.h"

namespace fs = std::filesystem;

// Fixture for the job that puts a finished report in place and writes its key file. Each test
// starts with the disk folder present and set as the current disk.
class ReportKeyTest : public JobTest {
  protected:
    void SetUp() override {
        fs::create_directories(diskDir);
        params.fCurrentDiskDir = diskDir;
    }
    // Every record carries printer key tag 3 and the date 2012-02-25, so report n is expected at
    // 2012/02/25/nnnn.txt below the disk folder.
    TthrReportSHA1Params Record(std::uint16_t number) {
        return TthrReportSHA1Params{
            .FiscalReport = number, .ReportDate = {2012, 2, 25}, .EncodedKey = PrinterKey(3)};
    }
    // Checks the report's text, then the key file beside it, and finally the digest returned in
    // the record. The key file must hold printer key 3 and a digest that verifies against the
    // text.
    void ExpectKeyedAt(const std::string& text, const std::string& bytes,
                       const TthrReportSHA1Params& record) {
        EXPECT_EQ(ReadText(text), bytes);
        // Swaps the last three characters for "skt", so ".../0025.txt" gives ".../0025.skt".
        const std::string key = text.substr(0, text.size() - 3) + "skt";
        const TKeyFileContents contents = ReadKeyFile(key, SharedCipher());
        EXPECT_EQ(contents.PrinterKey, PrinterKey(3));
        EXPECT_TRUE(VerifyDigest(contents, Sha1Of(bytes)));
        EXPECT_EQ(record.sha1Key, Sha1Of(bytes));
    }
};

TEST_F(ReportKeyTest, PartFileMovesIntoItsDatedFolderReplacingAReportOfThatNumber) {
    // BelowDisk is used because the job forms the target with the system separator, and
    // fCurrentReportFile is later compared as a string.
    const std::string target = BelowDisk("2012/02/25/0025.txt");
    WriteText(target, "an older report 25");
    WriteText(diskDir + "0025.txt", "report 25 as it arrived");
    // In part mode the current report is the loose part file. The job moves it to its dated target
    // and overwrites the older report already there.
    params.fCurrentReportFile = diskDir + "0025.txt";
    params.fReportSendMode = true;

    auto record = Record(25);
    ASSERT_EQ(Run(record), kResultDone);
    EXPECT_FALSE(fs::exists(diskDir + "0025.txt"));
    ExpectKeyedAt(target, "report 25 as it arrived", record);
    // fCurrentReportFile follows the file to its new place, and part mode stays set.
    EXPECT_EQ(params.fCurrentReportFile, target);
    EXPECT_TRUE(params.fReportSendMode);
}

TEST_F(ReportKeyTest, RootReportIsKeyedWhereItLies) {
    const std::string root = archive + "ABC_12345678_0000.txt";
    WriteText(root, "root report");
    params.fCurrentReportFile = root;
    params.fReportSendMode = true;

    auto record = Record(0);
    ASSERT_EQ(Run(record), kResultDone);
    ExpectKeyedAt(root, "root report", record);
    EXPECT_EQ(params.fCurrentReportFile, root);
    // Report 0 stays at the archive root, and no dated folder is created for it.
    EXPECT_FALSE(fs::exists(diskDir + "2012"));
}

TEST_F(ReportKeyTest, ReportCreatedInPlaceIsNotMoved) {
    const std::string placed = diskDir + "2012/02/25/0004.txt";
    WriteText(placed, "mode 0 report");
    params.fCurrentReportFile = placed;
    params.fReportSendMode = false;
    auto record = Record(4);
    record.ReportDate = {2012, 3, 1}; // a different date: nothing is moved when not in part mode
    ASSERT_EQ(Run(record), kResultDone);
    ExpectKeyedAt(placed, "mode 0 report", record);
}

// After a restart between closing and keeping a report, part mode is still
// set while the current report already lies at its target.
TEST_F(ReportKeyTest, ReportAlreadyAtItsTargetIsKeptWhenClosedAgain) {
    // The current report is named once in the stored name's case and once with an upper-case
    // extension. In both cases the job must recognise it as the file already at the target.
    for (const char* current : {"2012/02/25/0025.txt", "2012/02/25/0025.TXT"}) {
        const std::string stored = BelowDisk("2012/02/25/0025.txt");
        // Each pass starts from a fresh dated tree.
        fs::remove_all(diskDir + "2012");
        WriteText(stored, "report 25 after the restart");
        params.fCurrentReportFile = diskDir + current;
        params.fReportSendMode = true;

        auto record = Record(25);
        ASSERT_EQ(Run(record), kResultDone) << current;
        ExpectKeyedAt(stored, "report 25 after the restart", record);
        // Either way, fCurrentReportFile ends up as the stored file's own name.
        EXPECT_EQ(params.fCurrentReportFile, stored);
    }
}

TEST_F(ReportKeyTest, MissingReportFileGives1) {
    params.fCurrentReportFile = diskDir + "0026.txt";
    params.fReportSendMode = true;
    auto record = Record(26);
    EXPECT_EQ(Run(record), kResultFailed);
    // A failed job leaves fCurrentReportFile unchanged and writes no key file.
    EXPECT_EQ(params.fCurrentReportFile, diskDir + "0026.txt");
    EXPECT_FALSE(fs::exists(diskDir + "2012/02/25/0026.skt"));
}
