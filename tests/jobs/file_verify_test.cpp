// Job 4: a stored file verified against its key file.
#include "job_fixture.h"

#include "archive/archive_names.h"

namespace fs = std::filesystem;

// Fixture for the verification job. Each record asks for an item on disk 7 by number and date,
// with ReportLength starting at zero.
class FileVerifyTest : public JobTest {
  protected:
    TthrFileSHA1Params Record(std::uint16_t number, TQor_Date date) {
        return TthrFileSHA1Params{.CashRegister = kPrinter,
                                  .DiskNumber = 7,
                                  .FiscalReport = number,
                                  .ReportDate = date,
                                  .ReportLength = 0};
    }
};

TEST_F(FileVerifyTest, IntactFilesVerifyWithTheirStoredKeys) {
    // The job finds each item from its number and date. Report 25 of 2012-02-25 lies at
    // 2012/02/25/0025.txt below the disk folder, and report 0 lies at the archive root as
    // ABC_12345678_0000.txt. Number 1 with an all-zero date names the label.
    struct Case {
        const char* what;
        std::string text; // where the file lies
        std::uint16_t number;
        TQor_Date date;
    };
    const Case cases[] = {
        {"report", diskDir + "2012/02/25/0025.txt", 25, {2012, 2, 25}},
        {"root report", archive + "ABC_12345678_0000.txt", 0, {2012, 2, 25}},
        // Stored as the printer sent the name, asked for as etykieta_001.txt.
        {"label", diskDir + "ETYKIETA_001.TXT", 1, {0, 0, 0}},
    };
    // Each item gets its own printer key tag, so a key read from the wrong key file fails the
    // check.
    std::uint8_t tag = 10;
    for (const Case& c : cases) {
        WriteKeyedFile(c.text, std::string("content of the ") + c.what, tag);
        // The label's key file name keeps the case of the first 12 characters.
        if (std::string(c.what) == "label")
            fs::rename(diskDir + "ETYKIETA_001.skt", diskDir + "ETYKIETA_001.SKT");

        auto record = Record(c.number, c.date);
        ASSERT_EQ(Run(record), kResultDone) << c.what;
        // sha1Key receives the digest of the file's content, and EncodedKey receives the printer
        // key stored in its key file.
        EXPECT_EQ(record.sha1Key, Sha1Of(std::string("content of the ") + c.what)) << c.what;
        EXPECT_EQ(record.EncodedKey, PrinterKey(tag)) << c.what;
        // CashRegister comes back in the form the archive uses in its file and folder names.
        EXPECT_EQ(record.CashRegister, "ABC_12345678");
        EXPECT_EQ(record.ReportLength, 0u);
        ++tag;
    }
}

TEST_F(FileVerifyTest, ChangedFileOrShortKeyFileIsAMismatch) {
    const std::string text = diskDir + "2012/02/25/0025.txt";
    const std::string key = diskDir + "2012/02/25/0025.skt";
    WriteKeyedFile(text, "report 25", 4);

    // The data is overwritten but the old key file stays, so the digests no longer agree.
    WriteText(text, "report 25, changed");
    auto changed = Record(25, {2012, 2, 25});
    EXPECT_EQ(Run(changed), kResultMismatch);
    EXPECT_EQ(changed.EncodedKey, PrinterKey(4)); // read before the comparison
    // On a mismatch sha1Key is left all zero.
    EXPECT_EQ(changed.sha1Key, TSha1Digest{});

    WriteKeyedFile(text, "report 25", 4);
    // 47 bytes is one short of a full 48-byte key file, which the job reports as a mismatch rather
    // than a failure.
    fs::resize_file(key, 47);
    auto shortKey = Record(25, {2012, 2, 25});
    EXPECT_EQ(Run(shortKey), kResultMismatch);
    EXPECT_EQ(shortKey.sha1Key, TSha1Digest{});
}

TEST_F(FileVerifyTest, MissingFilesGive1) {
    auto noData = Record(26, {2012, 2, 25});
    EXPECT_EQ(Run(noData), kResultFailed);
    // CashRegister is rewritten to the archive's name form even when the file is missing.
    EXPECT_EQ(noData.CashRegister, "ABC_12345678");

    // A data file without its key file gives 1, not a mismatch.
    WriteText(diskDir + "2012/02/25/0027.txt", "no key file");
    auto noKey = Record(27, {2012, 2, 25});
    EXPECT_EQ(Run(noKey), kResultFailed);

    auto unsafe = Record(27, {2012, 2, 25});
    unsafe.CashRegister = "A/. 12345678"; // would lead out of the archive
    EXPECT_EQ(Run(unsafe), kResultFailed);
}
