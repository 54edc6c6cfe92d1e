// Requests as the printer builds them, read back the way the archiver reads
// them: decode the data, check the checksum over the encoded bytes, read the
// fields at their offsets.
#include "common/le_bytes.h"
#include "common/text.h"
#include "link/link_frame.h"
#include "request_builder.h"
#include "sim_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
// The date written into the date fields below.
const TQor_Date kDate{2012, 2, 25};

// Key bytes 0xF0, 0xF1, ..., unlike the printer field and the zero padding, so a misplaced key
// shows.
TPrinterKey CountingKey() {
    TPrinterKey k{};
    for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<std::uint8_t>(0xF0 + i);
    return k;
}

// Reads the wire the way the archiver does; plain requests such as Repeat carry no checksum, so it
// is checked only where the frame has one.
DecodedRequest Decode(const Request& r) {
    DecodedRequest d = DecodeRequest(r.Wire);
    EXPECT_EQ(d.Code, r.Code);
    EXPECT_EQ(r.Wire.front(), kStx);
    EXPECT_EQ(r.Wire.back(), kEtx);
    if (d.Checksummed) {
        EXPECT_TRUE(d.ChecksumOk);
    }
    return d;
}

TEST(RequestBuilder, OpenReportFieldsReadBackAfterDecoding) {
    // Layout: the printer field, 12 characters and a NUL, at 0; two U16 at 13 and 15; a date at
    // 17; a U32 at 21; a byte at 25; then six zero bytes bring Len to 32, a whole number of 8-byte
    // blocks.
    auto d = Decode(RequestBuilder::OpenReport("ABC 12345678", 7, 25, kDate, 1234567, 2));
    ASSERT_EQ(d.Len, 32);
    EXPECT_EQ(ReadField(&d.Data[0], 13), "ABC 12345678");
    EXPECT_EQ(d.Data[12], 0);
    EXPECT_EQ(GetU16(&d.Data[13]), 7);
    EXPECT_EQ(GetU16(&d.Data[15]), 25);
    EXPECT_EQ(GetDate(&d.Data[17]), kDate);
    EXPECT_EQ(GetU32(&d.Data[21]), 1234567u);
    EXPECT_EQ(d.Data[25], 2);
    EXPECT_EQ(Bytes(d.Data.begin() + 26, d.Data.end()), Bytes(6, 0));
}

TEST(RequestBuilder, EveryChecksummedCommandHasItsFixedLengthAndFields) {
    const TPrinterKey key = CountingKey();
    struct Case {
        Request r;
        std::uint16_t len;
        std::size_t printerAt, diskAt;
    };
    // The printer field sits at 0, or at 24 when the 24-byte key comes first; the disk number
    // always follows it 13 bytes later.
    const Case cases[] = {
        {RequestBuilder::OpenDisk("ABC 12345678", 999, true), 16, 0, 13},
        {RequestBuilder::CloseReport(key, "ABC 12345678", 999, 2200, kDate, 77), 56, 24, 37},
        {RequestBuilder::CheckFileKey("ABC 12345678", 999, 1, TQor_Date{}), 24, 0, 13},
        {RequestBuilder::OpenDiskLabel("ABC 12345678", 999, "ETYKIETA_001.TXT"), 32, 0, 13},
        {RequestBuilder::CloseDiskLabel(key, "ABC 12345678", 999, "ETYKIETA_001.TXT"), 56, 24, 37},
        {RequestBuilder::StartDiskKey("ABC 12345678", 999, 1, kDate, 30, kDate), 32, 0, 13},
        {RequestBuilder::WriteDiskKeyFile(key, "ABC 12345678", 999), 40, 24, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.r.Code));
        auto d = Decode(c.r);
        ASSERT_EQ(d.Len, c.len);
        // On the wire: 5 header bytes, Len data bytes, a 4-byte checksum and Etx; Len 16 gives 26
        // bytes.
        ASSERT_EQ(c.r.Wire.size(), c.len + 10u);
        EXPECT_EQ(ReadField(&d.Data[c.printerAt], 13), "ABC 12345678");
        EXPECT_EQ(d.Data[c.printerAt + 12], 0);
        EXPECT_EQ(GetU16(&d.Data[c.diskAt]), 999);
        if (c.printerAt == 24) {
            EXPECT_EQ(Bytes(d.Data.begin(), d.Data.begin() + 24), Bytes(key.begin(), key.end()));
        }
    }
    auto label = Decode(RequestBuilder::CloseDiskLabel(key, "ABC 12345678", 3, "etykieta_002.txt"));
    // The label name field of 17 bytes at 39 follows the disk number at 37 and keeps the name's
    // case as given.
    EXPECT_EQ(ReadField(&label.Data[39], 17), "etykieta_002.txt");
    // The two number and date pairs land at 15/17 and 21/23 in argument order.
    auto range = Decode(RequestBuilder::StartDiskKey("ABC 12345678", 3, 1, kDate, 30, TQor_Date{2012, 3, 1}));
    EXPECT_EQ(GetU16(&range.Data[15]), 1);
    EXPECT_EQ(GetDate(&range.Data[17]), kDate);
    EXPECT_EQ(GetU16(&range.Data[21]), 30);
    EXPECT_EQ(GetDate(&range.Data[23]), (TQor_Date{2012, 3, 1}));
    // The flag is Data[15]: false writes 0.
    EXPECT_EQ(Decode(RequestBuilder::OpenDisk("ABC 12345678", 1, false)).Data[15], 0);
}

TEST(RequestBuilder, ChecksumCoversTheEncodedWireBytes) {
    // OpenDisk's Len is 16: wire bytes 5 to 20 hold the data, 21 to 24 the checksum, and 25 is
    // Etx.
    const Request r = RequestBuilder::OpenDisk("ABC 12345678", 7, false);
    Bytes plain(16, 0);
    PutPrinterField(plain.data(), "ABC 12345678");
    PutU16(&plain[13], 7);
    // The data travel encoded...
    EXPECT_NE(Bytes(r.Wire.begin() + 5, r.Wire.begin() + 21), plain);
    // ...and the checksum is taken over what travels, wire bytes 1 to 20.
    EXPECT_EQ(GetU32(&r.Wire[21]), Adler32(&r.Wire[1], 20));
    EXPECT_NE(GetU32(&r.Wire[21]), 0u);
}

TEST(RequestBuilder, PlainRequestsCarryTheirDataUnencoded) {
    // Plain requests: Stx, the code low byte first with the top bit clear, Len, the data bytes
    // unencoded, and Etx, with no checksum; Repeat's code is 0x7FFF.
    EXPECT_EQ(RequestBuilder::Repeat().Wire, (Bytes{0x02, 0xFF, 0x7F, 0x00, 0x00, 0x03}));
    EXPECT_EQ(RequestBuilder::GetDateTime().Wire, (Bytes{0x02, 0x01, 0x00, 0x00, 0x00, 0x03}));
    EXPECT_EQ(RequestBuilder::ConfirmReport(kKeep).Wire, (Bytes{0x02, 0x06, 0x00, 0x01, 0x00, 0xAA, 0x03}));
    EXPECT_EQ(RequestBuilder::ConfirmDiskKey(kDiscard).Wire,
              (Bytes{0x02, 0x0A, 0x00, 0x01, 0x00, 0x99, 0x03}));
    EXPECT_EQ(RequestBuilder::ConfirmDiskLabel(kKeep).Wire,
              (Bytes{0x02, 0x12, 0x00, 0x01, 0x00, 0xAA, 0x03}));
    EXPECT_EQ(RequestBuilder::SelectBaudRate(4).Wire, (Bytes{0x02, 0xA5, 0x00, 0x01, 0x00, 0x04, 0x03}));
    EXPECT_EQ(RequestBuilder::ApplyBaudRate().Wire, (Bytes{0x02, 0xA6, 0x00, 0x00, 0x00, 0x03}));
    EXPECT_EQ(RequestBuilder::GetDiskKey().Wire, (Bytes{0x02, 0x09, 0x00, 0x00, 0x00, 0x03}));
}

TEST(RequestBuilder, TextBlocksArePaddedWithNulToWholeCipherBlocks) {
    // Ten characters are padded with NUL to 16, the next multiple of 8.
    auto d = Decode(RequestBuilder::WriteReportPart("ABCDEFGHIJ"));
    ASSERT_EQ(d.Len, 16);
    EXPECT_EQ(ReadField(d.Data.data(), d.Len), "ABCDEFGHIJ");
    EXPECT_EQ(Bytes(d.Data.begin() + 10, d.Data.end()), Bytes(6, 0));

    // A block of kMaxTextBlock (528) non-ASCII bytes travels unchanged and fills a whole frame:
    // 528 + 10 bytes.
    const std::string full(kMaxTextBlock, '\xB3');
    auto f = Decode(RequestBuilder::WriteDiskLabelPart(full));
    EXPECT_EQ(f.Len, 528);
    EXPECT_EQ(std::string(f.Data.begin(), f.Data.end()), full);
    EXPECT_EQ(RequestBuilder::WriteDiskLabelPart(full).Wire.size(), kFrameSize);

    // Refused: one byte over the limit, a NUL inside the text, and an empty text.
    EXPECT_THROW(RequestBuilder::WriteReportPart(std::string(529, 'x')), SimError);
    EXPECT_THROW(RequestBuilder::WriteReportPart(std::string("AB\0CD", 5)), SimError);
    EXPECT_THROW(RequestBuilder::WriteReportPart(""), SimError);
}

TEST(RequestBuilder, PrinterFieldWithoutRoomForNulIsCutAtThirteenBytes) {
    // Fourteen characters are given, but the field's 13 bytes take only 13, with no room left for
    // a NUL; the disk number at 13 is unharmed.
    auto d = Decode(RequestBuilder::OpenDisk("ABC 1234567890", 1, false));
    EXPECT_EQ(ReadField(&d.Data[0], 13), "ABC 123456789");
    EXPECT_EQ(GetU16(&d.Data[13]), 1);
}

TEST(RequestBuilder, FaultBuildersBreakExactlyOneThing) {
    const Request good = RequestBuilder::WriteReportPart("receipt");
    EXPECT_FALSE(DecodeRequest(RequestBuilder::WithWrongChecksum(good).Wire).ChecksumOk);
    // Repeat has no checksum to break, so the builder refuses it.
    EXPECT_THROW(RequestBuilder::WithWrongChecksum(RequestBuilder::Repeat()), SimError);

    // Three bytes dropped from offset 7 leave the frame shorter than its Len, so it never reads as
    // complete.
    const Request cut = RequestBuilder::WithBytesDropped(good, 7, 3);
    EXPECT_EQ(cut.Wire.size(), good.Wire.size() - 3);
    TLinkFrame f{};
    std::copy(cut.Wire.begin(), cut.Wire.end(), f.Bytes());
    EXPECT_FALSE(IsFrameComplete(f, cut.Wire.size()));

    // Only the Len field changes; the frame keeps its size, so Len no longer matches it.
    const Request longer = RequestBuilder::WithLen(good, 9);
    EXPECT_EQ(GetU16(&longer.Wire[3]), 9);
    EXPECT_EQ(longer.Wire.size(), good.Wire.size());
}

} // namespace
