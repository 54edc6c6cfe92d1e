/*
 * Tests the key file format along with its reading and writing. A key file is the 24-byte printer
 * key followed by the 24-byte block from EncodeDigest: the item's SHA-1 digest plus four zero
 * bytes, encrypted with the cipher's built-in key. ReadKeyFile splits a file back into PrinterKey
 * and DecodedDigest and flags a file that is too short as Short, while VerifyDigest compares only
 * the first 20 decoded bytes. WriteKeyFile writes a temporary file and renames it into place, and
 * the tests check what it leaves behind when it replaces a file or fails. A last test checks the
 * starting Result of every job record.
 */
#include "archive/key_files.h"
#include "archive/key_records.h"

#include "temp_dir.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lists a folder's entry names in sorted order, so a test can compare the folder's whole contents
// at once.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A printer key with every kind of byte in it, returned as it came.
TKeyBlock OddPrinterKey() {
    TKeyBlock k;
    for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0x00 : 0xFF - i * 9);
    return k;
}

// Each test gets its own temporary folder, cipher and hasher.
class KeyFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    TBlowfish_cipher cipher;
    THashManager hash;

    // Writes name.txt with the given contents and name.skt keyed with that file's digest, then
    // returns the key file's path.
    fs::path KeyData(const std::string& name, const std::string& contents, const TKeyBlock& printerKey) {
        const fs::path data = dir.path() / (name + ".txt");
        WriteBytes(data, std::vector<std::uint8_t>(contents.begin(), contents.end()));
        const fs::path key = dir.path() / (name + ".skt");
        WriteKeyFile(key, printerKey, EncodeDigest(hash.HashFile(data), cipher));
        return key;
    }
};

TEST_F(KeyFileTest, KeyFileHoldsPrinterKeyAndEncodedDigestPlusFourZeros) {
    // Covers an empty item, a short CR-LF line and a 5000-byte item.
    for (const std::string& contents :
         {std::string(), std::string("Raport dobowy\r\n"), std::string(5000, 'x')}) {
        const fs::path key = KeyData("0001", contents, OddPrinterKey());
        const auto bytes = ReadBytes(key);
        ASSERT_EQ(bytes.size(), kKeyFileSize);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 24, OddPrinterKey().begin()));

        // Decoding with a fresh cipher of the built-in key gives digest + 0000.
        std::vector<std::uint8_t> second(bytes.begin() + 24, bytes.end());
        // Execute decodes in place, and the 24 bytes are the whole second half of the file.
        TBlowfish_cipher().Execute(blf_decode, second.data(), 24);
        const TSha1Digest digest = hash.HashBytes(contents.data(), contents.size());
        EXPECT_TRUE(std::equal(digest.begin(), digest.end(), second.begin()));
        // The four bytes after the 20-byte digest decode to zero.
        EXPECT_EQ(std::vector<std::uint8_t>(second.begin() + 20, second.end()),
                  std::vector<std::uint8_t>(4, 0));

        const TKeyFileContents read = ReadKeyFile(key, cipher);
        EXPECT_FALSE(read.Short);
        EXPECT_EQ(read.PrinterKey, OddPrinterKey());
        EXPECT_TRUE(VerifyDigest(read, digest));
    }
}

TEST_F(KeyFileTest, EmptyItemIsKeyedWithTheDigestOfEmptyInput) {
    const fs::path key = KeyData("empty", "", OddPrinterKey());
    const TSha1Digest emptyDigest = hash.HashText("");
    EXPECT_TRUE(VerifyDigest(ReadKeyFile(key, cipher), emptyDigest));
    EXPECT_EQ(ReadKeyFile(key, cipher).DecodedDigest[0], 0xDA); // SHA-1("") = da39a3ee...
}

TEST_F(KeyFileTest, OtherDigestDoesNotVerify) {
    const fs::path key = KeyData("0002", "stored text", OddPrinterKey());
    EXPECT_FALSE(VerifyDigest(ReadKeyFile(key, cipher), hash.HashText("stored text, changed")));
}

TEST_F(KeyFileTest, BytesAfterTheDigestAreNotCompared) {
    const TSha1Digest digest = hash.HashText("label");
    TKeyBlock block{};
    std::copy(digest.begin(), digest.end(), block.begin());
    // Non-zero padding after the digest is encoded the same way as a normal block.
    block[20] = 1, block[21] = 0x80, block[22] = 0xFF, block[23] = 7;
    cipher.Execute(blf_encode, block.data(), 24);
    const fs::path key = dir.path() / "ETYKIETA_001.skt";
    WriteKeyFile(key, OddPrinterKey(), block);
    EXPECT_TRUE(VerifyDigest(ReadKeyFile(key, cipher), digest));
}

TEST_F(KeyFileTest, ShortKeyFileIsAMismatch) {
    const TSha1Digest digest = hash.HashText("report");
    const fs::path good = dir.path() / "good.skt";
    WriteKeyFile(good, OddPrinterKey(), EncodeDigest(digest, cipher));
    const auto whole = ReadBytes(good);
    // Lengths run from empty to one byte short of a full file. A length of 24 cuts exactly after
    // the printer key.
    for (std::size_t length : {0u, 10u, 24u, 47u}) {
        const fs::path cut = dir.path() / "cut.skt";
        WriteBytes(cut, std::vector<std::uint8_t>(whole.begin(), whole.begin() + length));
        const TKeyFileContents read = ReadKeyFile(cut, cipher);
        EXPECT_TRUE(read.Short) << length;
        EXPECT_FALSE(VerifyDigest(read, digest)) << length;
        // Only the bytes present are compared. A 10-byte file must match the first 10 bytes of
        // PrinterKey, and a 47-byte file must match all 24.
        const std::size_t kept = std::min<std::size_t>(length, 24);
        EXPECT_TRUE(
            std::equal(read.PrinterKey.begin(), read.PrinterKey.begin() + kept, OddPrinterKey().begin()));
    }
}

TEST_F(KeyFileTest, MissingKeyFileIsAnError) {
    // A missing key file throws rather than reading as Short.
    EXPECT_THROW(ReadKeyFile(dir.path() / "none.skt", cipher), std::system_error);
}

TEST_F(KeyFileTest, ReplacingLeavesExactlyTheNewFileAndNoTemporaryOnes) {
    const fs::path key = dir.path() / "0003.skt";
    WriteBytes(key, std::vector<std::uint8_t>(100, 0xAB)); // an older, longer file of that name
    const TKeyBlock printerKey = OddPrinterKey();
    const TKeyBlock encoded = EncodeDigest(hash.HashText("new"), cipher);
    WriteKeyFile(key, printerKey, encoded);
    WriteKeyFile(key, printerKey, encoded); // and once more over a key file

    // The expected bytes are the printer key followed by the encoded block. The inner copy returns
    // the end of the printer key, which is where the second copy starts.
    std::vector<std::uint8_t> expected(printerKey.size() + encoded.size());
    std::copy(encoded.begin(), encoded.end(),
              std::copy(printerKey.begin(), printerKey.end(), expected.begin()));
    EXPECT_EQ(ReadBytes(key), expected);
    // Only the key file remains. The 100-byte file was replaced whole rather than partly
    // overwritten, and no temporary file is left.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"0003.skt"});
}

TEST_F(KeyFileTest, FailedWriteThrowsAndLeavesNothingBehind) {
    // The parent folder does not exist, so writing the temporary file already fails.
    EXPECT_THROW(WriteKeyFile(dir.path() / "missing" / "0004.skt", OddPrinterKey(), TKeyBlock{}),
                 std::system_error);
    // The target is a folder: the rename fails after the temporary file was written.
    fs::create_directory(dir.path() / "0005.skt");
    fs::create_directory(dir.path() / "0005.skt" / "inside");
    EXPECT_THROW(WriteKeyFile(dir.path() / "0005.skt", OddPrinterKey(), TKeyBlock{}), std::exception);
    // After the failed rename the temporary file is gone and the folder is untouched.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"0005.skt"});
}

TEST(KeyRecords, EveryRecordStartsWithNoJob) {
    // Also the verification record: a poll before any verification ran must
    // not read as a verified file with a zero digest.
    EXPECT_EQ(LoadResult(TthrRemoveDirectoryParams{}), kResultNoJob);
    EXPECT_EQ(LoadResult(TthrDiskLabelParams{}), kResultNoJob);
    EXPECT_EQ(LoadResult(TthrReportSHA1Params{}), kResultNoJob);
    EXPECT_EQ(LoadResult(TthrFileSHA1Params{}), kResultNoJob);
    TthrDiskKeyParams diskKey;
    EXPECT_EQ(LoadResult(diskKey), kResultNoJob);
    // A fresh disk key record also starts with Terminate clear.
    EXPECT_FALSE(diskKey.Terminate.load());
    // LoadResult returns whatever PublishResult stored, and kResultMissingReport is 3.
    PublishResult(diskKey, kResultMissingReport);
    EXPECT_EQ(LoadResult(diskKey), 3);
}

} // namespace
