// The link end to end: the simulator plays the printer on a pty, the real
// archiver with its real serial port answers.
//
// The archiver's component joins the tree separately from the simulator; until
// it is there this program has no tests.
#include "archiver_harness.h"
#include "common/le_bytes.h"
#include "request_builder.h"
#include "sim_error.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
const Bytes kUnknownReply{0x02, 0x00, 0x80, 0x01, 0x00, 0x55, 0x03};

Request UnknownCode() {
    const Bytes data(16, 0x41);
    return RequestBuilder::Checksummed(0x0000, data);
}

TEST(LinkE2E, DateAndTimeReplyCarriesThePcClock) {
    ArchiverHarness::Options o;
    o.Clock = [] { return LocalDateTime{2024, 2, 29, 23, 59, 58}; };
    ArchiverHarness h(o);
    Reply r = h.Link().Transact(RequestBuilder::GetDateTime(), "command 1");
    PrinterClock c = ReadClockReply(r, "command 1");
    EXPECT_EQ(c.Year, 2024u);
    EXPECT_EQ(c.Month, 2u);
    EXPECT_EQ(c.Day, 29u);
    EXPECT_EQ(c.Hour, 23u);
    EXPECT_EQ(c.Minute, 59u);
    EXPECT_EQ(c.Second, 58u);
    // The repeat request sends the same 19 bytes again.
    auto again = h.Link().Exchange(RequestBuilder::Repeat(), "repeat", SendStyle::Whole, Cmd::GetDateTime);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Wire, r.Wire);
    EXPECT_EQ(h.Archiver().State(), 1);
}

// Whether the frame comes in one burst or one byte at a time, it is answered.
// The request is tried again when no answer comes, as the printer does: on a
// loaded machine the sending thread may stall past the inter-character
// timeout between two bytes, and the archiver then rightly drops the frame.
TEST(LinkE2E, UnknownCodeIsAnsweredWith55WhateverTheFrameArrivesIn) {
    for (const SendStyle style : {SendStyle::Whole, SendStyle::ByteByByte}) {
        ArchiverHarness h;
        EXPECT_EQ(h.Link().Transact(UnknownCode(), "code 0", style).Wire, kUnknownReply)
            << static_cast<int>(style);
    }
}

TEST(LinkE2E, RepeatRequestBeforeAnyReplyGetsNoAnswerAndTheLinkGoesOn) {
    ArchiverHarness h;
    h.Link().ExpectNoReply(RequestBuilder::Repeat(), "repeat before any reply");
    ReadClockReply(h.Link().Transact(RequestBuilder::GetDateTime(), "command 1"), "command 1");
}

TEST(LinkE2E, CommandEightGetsNoAnswerAndTheNextRequestIsHandled) {
    ArchiverHarness h;
    const Bytes data(8, 1);
    h.Link().ExpectNoReply(RequestBuilder::Ignored(data), "command 8");
    EXPECT_EQ(h.Link().Exchange(UnknownCode(), "code 0", SendStyle::Whole, 0x0000)->Wire, kUnknownReply);
}

TEST(LinkE2E, APauseInsideTheFrameDropsItAndTheRetryWorks) {
    ArchiverHarness h;
    h.Link().ExpectNoReply(UnknownCode(), "code 0 with a pause", SendStyle::PauseMidFrame);
    h.Link().ExpectNoReply(RequestBuilder::GetDateTime(), "command 1 with a pause", SendStyle::PauseMidFrame);
    ReadClockReply(h.Link().Transact(RequestBuilder::GetDateTime(), "command 1, retry"), "command 1, retry");
}

TEST(LinkE2E, AFrameWithBytesLostGetsNoAnswerAndTheRetryWorks) {
    ArchiverHarness h;
    h.Link().ExpectNoReply(RequestBuilder::WithBytesDropped(UnknownCode(), 7, 3), "code 0, 3 bytes lost");
    EXPECT_EQ(h.Link().Exchange(UnknownCode(), "code 0, retry", SendStyle::Whole, 0x0000)->Wire,
              kUnknownReply);
}

TEST(LinkE2E, SpeedChangeAnswersAtTheNewSpeed) {
    ArchiverHarness h;
    auto refused = h.Link().Exchange(RequestBuilder::SelectBaudRate(5), "speed index 5");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Wire, (Bytes{0x02, 0xA5, 0x80, 0x01, 0x00, 0xFF, 0x05, 0x03}));
    h.Link().ChangeSpeed(4, "speed 115200");
    EXPECT_EQ(h.Archiver().BaudRateIndex(), 4);
    ReadClockReply(h.Link().Transact(RequestBuilder::GetDateTime(), "command 1 after"), "command 1 after");
}

} // namespace
