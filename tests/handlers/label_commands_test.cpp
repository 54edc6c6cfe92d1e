// Commands 18, 19, 20 and 21 and the label poll.
#include "handler_fixture.h"

#include "archive/THashManager.h"

using namespace RequestBuilder;

namespace {

// A whole label round: 19 names the file, 20 parts append text, 21 closes it with the printer's
// key and starts a job, the poll returns that key and the text's digest, and 18 with 0xAA keeps
// the files.
TEST_F(HandlerTest, LabelIsStoredUnderTheNameAsSentAndKept) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenDiskLabel(kPrinter, 7, "etykieta_001.txt")), 0xAA);
    ASSERT_EQ(StatusOf(WriteDiskLabelPart("Dysk ")), 0xAA);
    // Only the bytes before the first NUL of a part are appended, so "si" and 0xEA reach the file
    // but the 'X' after the NUL does not, as the file read back below shows.
    ASSERT_EQ(StatusOf(Checksummed(20, std::vector<std::uint8_t>{'s', 'i', 0xEA, 0, 'X', 0, 0, 0})), 0xAA);
    // A part whose first byte is NUL carries no text and is refused.
    EXPECT_EQ(StatusOf(Checksummed(20, std::vector<std::uint8_t>{0, 'X', 0, 0, 0, 0, 0, 0})), 0xFF);
    // Another letter case than the one named in 19 is not the same label.
    EXPECT_EQ(StatusOf(CloseDiskLabel(KeyOf(4), kPrinter, 7, "ETYKIETA_001.TXT")), 0xFF);
    ASSERT_EQ(StatusOf(CloseDiskLabel(KeyOf(4), kPrinter, 7, "etykieta_001.txt")), 0x00);

    // The repeat just after 21 may find the job still running or already done; Poll then waits for
    // the job before asking again.
    Reply r = Send(Repeat(), 21); // running or done; both are well-formed
    EXPECT_TRUE(r.Status == 0x00 || r.Status == 0xAA);
    r = Poll(21);
    ASSERT_EQ(r.Wire.size(), 59u);
    EXPECT_EQ(r.Status, 0xAA);
    // Data bytes 1 to 24 echo the key given in 21, and bytes 25 to 44 hold the SHA-1 of the
    // label's stored text.
    EXPECT_EQ(std::vector<std::uint8_t>(r.Data.begin() + 1, r.Data.begin() + 25), KeyBytes(4));
    const std::string text = "Dysk si\xEA";
    THashManager h;
    // The digest is taken over exactly the bytes expected in the file, so padding leaking into the
    // label would change it.
    const TSha1Digest& d = h.HashBytes(text.data(), text.size());
    EXPECT_EQ(std::vector<std::uint8_t>(r.Data.begin() + 25, r.Data.begin() + 45),
              std::vector<std::uint8_t>(d.begin(), d.end()));
    EXPECT_EQ(ReadAll(Disk(7) / "etykieta_001.txt"), text); // one byte per character, windows-1250
    EXPECT_EQ(fs::file_size(Disk(7) / "etykieta_001.skt"), 48u);

    EXPECT_EQ(StatusOf(ConfirmDiskLabel(0xAA)), 0xAA);
    EXPECT_TRUE(fs::exists(Disk(7) / "etykieta_001.txt"));
    // Once confirmed, the label is no longer named, so a second confirm answers 0x99 and a further
    // part 0xFF.
    EXPECT_EQ(StatusOf(ConfirmDiskLabel(0xAA)), 0x99); // no label named any more
    EXPECT_EQ(StatusOf(WriteDiskLabelPart("late")), 0xFF);
}

TEST_F(HandlerTest, DiscardDeletesTheLabelAndItsKey) {
    OpenDisk7();
    ASSERT_EQ(StatusOf(OpenDiskLabel(kPrinter, 7, "ETYKIETA_002.TXT")), 0xAA);
    ASSERT_EQ(StatusOf(WriteDiskLabelPart("x")), 0xAA);
    ASSERT_EQ(StatusOf(CloseDiskLabel(KeyOf(4), kPrinter, 7, "ETYKIETA_002.TXT")), 0x00);
    ASSERT_EQ(Poll(21).Status, 0xAA);
    // The key file takes the label's stem as sent, upper case included, with a lower-case .skt
    // suffix.
    EXPECT_TRUE(fs::exists(Disk(7) / "ETYKIETA_002.skt"));
    // An answer byte other than 0xAA or 0x99 is refused and leaves the label named, so the discard
    // that follows still works.
    EXPECT_EQ(StatusOf(ConfirmDiskLabel(0x42)), 0x99);
    EXPECT_EQ(StatusOf(ConfirmDiskLabel(0x99)), 0xAA);
    EXPECT_FALSE(fs::exists(Disk(7) / "ETYKIETA_002.TXT"));
    EXPECT_FALSE(fs::exists(Disk(7) / "ETYKIETA_002.skt"));
    EXPECT_EQ(StatusOf(ConfirmDiskLabel(0x99)), 0x99);
}

TEST_F(HandlerTest, LabelChecks) {
    OpenDisk7();
    struct Case {
        const char* why;
        Request request;
    };
    const Case cases[] = {
        {"label 000", OpenDiskLabel(kPrinter, 7, "ETYKIETA_000.TXT")},
        {"other prefix", OpenDiskLabel(kPrinter, 7, "ETIKETTE_001.TXT")},
        {".TXT elsewhere", OpenDiskLabel(kPrinter, 7, "ETYKIETA_01.TXTX")},
        {"path in the name", OpenDiskLabel(kPrinter, 7, "ETYKIETA_001.TXT/../../x")},
        {"17 bytes, no NUL", OpenDiskLabel(kPrinter, 7, "ETYKIETA_001.TXTZ")},
        {"other printer", OpenDiskLabel("ABD 12345678", 7, "ETYKIETA_001.TXT")},
        {"other disk", OpenDiskLabel(kPrinter, 8, "ETYKIETA_001.TXT")},
        {"too short", Resized(OpenDiskLabel(kPrinter, 7, "ETYKIETA_001.TXT"), 24)},
        {"21 without 19", CloseDiskLabel(KeyOf(1), kPrinter, 7, "ETYKIETA_001.TXT")},
    };
    // Replies are read raw at byte 5, the status, so every refusal is checked without parsing;
    // none may leave a file outside the archive.
    for (const Case& c : cases) {
        auto writes = Raw(c.request.Wire);
        ASSERT_EQ(writes.size(), 1u) << c.why;
        EXPECT_EQ(writes[0][5], 0xFF) << c.why;
    }
    EXPECT_EQ(StatusOf(WriteDiskLabelPart("x")), 0xFF); // 20 before any 19
    EXPECT_EQ(StatusOf(ConfirmDiskLabel(0xAA)), 0x99);  // 18 before any 19
    EXPECT_TRUE(EverythingOutsideArchive().empty());
}

TEST_F(HandlerTest, ShortLabelRequestsAreRefused) {
    OpenDisk7();
    // 24 bytes hold the printer number and disk 7 at offset 13 but leave no room for the label
    // name, so both 19 and 21 refuse them.
    std::vector<std::uint8_t> data(24, 0);
    std::memcpy(data.data(), kPrinter, 12);
    data[13] = 7;
    EXPECT_EQ(StatusOf(Checksummed(19, data)), 0xFF);
    EXPECT_EQ(StatusOf(Checksummed(21, data)), 0xFF);
}

TEST_F(HandlerTest, LabelOfADiskWhosePrinterNumberCameWithAnUnderscoreIsRefused) {
    OpenDisk7();
    // 23 stores the number as received, "_" included; 19 compares with a space.
    ASSERT_EQ(StatusOf(StartDiskKey("ABC_12345678", 7, 1, kDay, 1, kDay)), 0xAA);
    EXPECT_EQ(StatusOf(OpenDiskLabel(kPrinter, 7, "ETYKIETA_001.TXT")), 0xFF);
}

} // namespace
