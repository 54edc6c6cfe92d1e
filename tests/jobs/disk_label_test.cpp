// Job 2: the disk label file and its key file.
#include "capabilities.h"
#include "job_fixture.h"

#include "common/text.h"

namespace fs = std::filesystem;

// The label job writes into the current disk folder, so each test starts with that folder made and
// set.
class DiskLabelTest : public JobTest {
  protected:
    void SetUp() override {
        fs::create_directories(diskDir);
        params.fCurrentDiskDir = diskDir;
    }
};

TEST_F(DiskLabelTest, WritesTheTextInTheAnsiCodePageAndAKeyOfThoseBytes) {
    struct Case {
        const char* name;
        std::string text;
    };
    // An upper-case name with CRLF and Polish letters, and a lower-case name with empty text.
    const Case cases[] = {{"ETYKIETA_001.TXT", "Dysk nr 1\r\nZażółć gęślą jaźń"}, {"etykieta_002.txt", ""}};
    for (const Case& c : cases) {
        TthrDiskLabelParams record;
        record.FileName = c.name;
        record.Text = c.text;
        record.EncodedKey = PrinterKey(9);
        ASSERT_EQ(Run(record), kResultDone) << c.name;

        // The file holds the text converted from UTF-8 to the ANSI code page, and the digest is
        // taken over those converted bytes.
        const std::string ansi = Utf8ToAnsi(c.text);
        const TSha1Digest digest = Sha1Of(ansi);
        EXPECT_EQ(ReadText(diskDir + c.name), ansi);
        // The key file's name is the first 12 characters of the label name, e.g. "ETYKIETA_001",
        // plus ".skt".
        const std::string key = diskDir + std::string(c.name).substr(0, 12) + ".skt";
        EXPECT_EQ(fs::file_size(key), kKeyFileSize);
        const TKeyFileContents contents = ReadKeyFile(key, SharedCipher());
        EXPECT_EQ(contents.PrinterKey, PrinterKey(9));
        EXPECT_TRUE(VerifyDigest(contents, digest));
        EXPECT_TRUE(std::equal(digest.begin(), digest.end(), record.sha1Key.begin()));
        // sha1Key holds 24 bytes: the 20-byte digest followed by four zero bytes.
        EXPECT_EQ(record.sha1Key[20] | record.sha1Key[21] | record.sha1Key[22] | record.sha1Key[23], 0);
    }
    EXPECT_EQ(Sha1Of(""), StoredDigest(diskDir + "etykieta_002.skt")); // SHA-1 of empty input
}

TEST_F(DiskLabelTest, ReplacesALabelStoredUnderAnotherLetterCase) {
    // This test needs two names that differ only by letter case to be two separate files.
    if (!FileNamesAreCaseSensitive(temp.path()))
        GTEST_SKIP() << "needs file names that differ by letter case";
    WriteKeyedFile(diskDir + "ETYKIETA_003.TXT", "old label");
    TthrDiskLabelParams record;
    record.FileName = "etykieta_003.txt";
    record.Text = "new label";
    ASSERT_EQ(Run(record), kResultDone);
    EXPECT_EQ(ReadText(diskDir + "ETYKIETA_003.TXT"), "new label");
    EXPECT_EQ(StoredDigest(diskDir + "ETYKIETA_003.skt"), Sha1Of("new label"));
    EXPECT_FALSE(fs::exists(diskDir + "etykieta_003.txt"));
}

TEST_F(DiskLabelTest, FailsWithoutACurrentDiskOrWithANameThatIsNoLabel) {
    TthrDiskLabelParams record;
    record.FileName = "../../evil.TXT";
    EXPECT_EQ(Run(record), kResultFailed);
    params.fCurrentDiskDir.clear();
    record.FileName = "ETYKIETA_001.TXT";
    EXPECT_EQ(Run(record), kResultFailed);
    // Neither refused run left anything behind.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(temp.path()), {}), 2); // archive + disk folder
}
