// Replies as the archiver sends them, read by the printer: the three shapes
// are accepted, and a reply that breaks its envelope is refused with the step
// and the bytes named.
#include "archive/TBlowfish_cipher_class.h"
#include "common/le_bytes.h"
#include "link/link_frame.h"
#include "reply_parser.h"
#include "sim_error.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A long reply the way the archiver builds it: status, data encoded from
// Data[1] on, the checksum over the encoded bytes, Etx.
Bytes LongReply(std::uint16_t code, const Bytes& plainAfterStatus, std::uint8_t status = 0xAA) {
    // Len counts the status byte and the data after it: 48 data bytes give Len 49.
    const auto len = static_cast<std::uint16_t>(plainAfterStatus.size() + 1);
    // Five header bytes (Stx, code, Len), Len data bytes, then a four-byte checksum and Etx; Len
    // 49 gives 59 bytes.
    Bytes w(5 + len + 5);
    w[0] = 0x02;
    // The reply carries the request's code with its top bit set: code 5 goes out as 0x8005.
    PutU16(&w[1], code | 0x8000);
    PutU16(&w[3], len);
    w[5] = status;
    std::copy(plainAfterStatus.begin(), plainAfterStatus.end(), w.begin() + 6);
    // Only the bytes after the status are encoded; the status itself stays plain.
    SharedCipher().Execute(blf_encode, &w[6], len - 1);
    // The checksum runs from wire byte 1 over code, Len, status and data, and is taken after
    // encoding, so it covers the bytes as they travel.
    PutU32(&w[5 + len], Adler32(&w[1], len + 4u));
    w.back() = 0x03;
    return w;
}

// A pattern of distinct-looking bytes (1, 8, 15, ...), so that a moved or lost byte changes what
// is compared.
Bytes Counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

TEST(ReplyParser, AcceptsALongReplyAndDecodesIt) {
    const Bytes plain = Counting(48);
    const Bytes wire = LongReply(5, plain);
    // 48 data bytes plus the status give Len 49, and 5 + 49 + 5 = 59.
    ASSERT_EQ(wire.size(), 59u);
    EXPECT_EQ(ReplyWireLength(wire), 59u);
    Reply r = ParseReply(wire, 5, "close");
    EXPECT_TRUE(r.IsLong());
    EXPECT_EQ(r.Code, 0x8005);
    EXPECT_EQ(r.Len, 49);
    EXPECT_EQ(r.Status, 0xAA);
    // Data[0] holds the status, so the decoded data start at Data[1].
    EXPECT_EQ(Bytes(r.Data.begin() + 1, r.Data.end()), plain);
    EXPECT_EQ(r.Wire, wire);
}

TEST(ReplyParser, AcceptsTheShortAndTheSpeedReplies) {
    const Bytes shortReply{0x02, 0x03, 0x80, 0x01, 0x00, 0xFE, 0x03};
    EXPECT_EQ(ReplyWireLength(shortReply), 7u);
    EXPECT_EQ(ParseReply(shortReply, 3, "open").Status, 0xFE);

    // The Len field says 1, yet the frame carries the status and one more byte before Etx; the
    // length is still 8, and Data keeps both bytes.
    const Bytes speed{0x02, 0xA5, 0x80, 0x01, 0x00, 0xFF, 0x05, 0x03};
    EXPECT_EQ(ReplyWireLength(speed), 8u);
    Reply r = ParseReply(speed, 165, "speed");
    EXPECT_EQ(r.Status, 0xFF);
    EXPECT_EQ(r.Data, (Bytes{0xFF, 0x05}));
}

TEST(ReplyParser, RefusesBrokenReplies) {
    // 72 data bytes fill nine whole 8-byte cipher blocks: Len 73, 83 bytes on the wire.
    const Bytes good = LongReply(7, Counting(72));
    struct Case {
        const char* what;
        Bytes wire;
        std::uint16_t expectedCode;
    };
    auto with = [&](std::size_t at, std::uint8_t v) {
        Bytes w = good;
        w[at] = v;
        return w;
    };
    // Leaving out byte 20, inside the encoded data, makes the frame one byte shorter than its Len
    // says.
    Bytes shorter(good.begin(), good.begin() + 20); // one byte left out
    shorter.insert(shorter.end(), good.begin() + 21, good.end());
    Bytes wrongLen = good;
    PutU16(&wrongLen[3], 65);
    // Each case differs from a well-formed reply in one respect; "code of another command" keeps
    // the good frame but expects code 5, and "too short" has Len 1 with no status byte.
    const Case cases[] = {
        {"checksum", with(good.size() - 3, good[good.size() - 3] ^ 1), 7},
        {"encoded data changed", with(30, good[30] ^ 0x80), 7},
        {"a byte missing", shorter, 7},
        {"Len not the wire length", wrongLen, 7},
        {"Stx", with(0, 0x12), 7},
        {"Etx", with(good.size() - 1, 0x13), 7},
        {"code of another command", good, 5},
        {"not whole blocks", LongReply(7, Counting(12)), 7},
        {"too short", Bytes{0x02, 0x07, 0x80, 0x01, 0x00, 0x03}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseReply(c.wire, c.expectedCode, "verify");
            ADD_FAILURE() << "accepted";
        } catch (const SimError& e) {
            EXPECT_EQ(e.Step(), "verify");
            // The error names at least the first three bytes (Stx and code) in hex, whatever the
            // fault.
            EXPECT_NE(e.Received().find(HexBytes(std::span(c.wire.data(), 3))), std::string::npos);
        }
    }
}

TEST(ReplyParser, PollRepliesCarryThePolledCode) {
    const Bytes working{0x02, 0x05, 0x80, 0x01, 0x00, 0x00, 0x03};
    EXPECT_EQ(ParseReply(working, 5, "poll").Status, 0x00);
    // A poll reply must carry the polled code; 0x7FFF (the Repeat request's code) does not match
    // code 5.
    EXPECT_THROW(ParseReply(working, 0x7FFF, "poll"), SimError);
}

} // namespace
