// The receive engine against an in-memory port: frame assembly, the
// inter-character timeout, overflow, the unknown-command reply, the repeat
// request and the failure path.
#include "arhiver_fixture.h"

#include <numeric>

namespace {
// Reply to unknown code 0: the code with bit 15 set, length 1, status 0x55.
const FrameBytes kUnknown0 = {0x02, 0x00, 0x80, 0x01, 0x00, 0x55, 0x03};

// Bytes from index from up to index to, used to send a frame in parts.
FrameBytes Range(const FrameBytes& f, std::size_t from, std::size_t to) {
    return FrameBytes(f.begin() + static_cast<long>(from), f.begin() + static_cast<long>(to));
}
} // namespace

class ReceiveEngine : public ArhiverTest {
  protected:
    void SetUp() override { Start(); }
};

TEST_F(ReceiveEngine, FrameCompletesAtItsLastByteAtEverySplit) {
    // A plain and a checksummed frame, split once at every point.
    for (const FrameBytes& frame : {PlainFrame(1), ChecksummedFrame(0x0B, {1, 2, 3, 4})}) {
        // For every split, the first part gives no reply, arms the inter-character timer and
        // leaves Count at split; the rest completes the frame and empties the buffer.
        for (std::size_t split = 1; split < frame.size(); ++split) {
            port->TakeWrites();
            port->Push(Range(frame, 0, split));
            EXPECT_TRUE(port->Writes().empty()) << split;
            EXPECT_TRUE(arch->RxTimerArmed());
            EXPECT_EQ(arch->RxBufferForTest().Count, split);
            port->Push(Range(frame, split, frame.size()));
            ASSERT_EQ(port->Writes().size(), 1u) << split;
            EXPECT_EQ(arch->RxBufferForTest().Count, 0);
        }
        port->TakeWrites();
        // Byte by byte, the frame is still answered exactly once.
        port->PushEachByte(frame);
        EXPECT_EQ(port->TakeWrites().size(), 1u);
    }
}

TEST_F(ReceiveEngine, ChecksummedFrameIsPartialAtLenPlus6) {
    // Code 0x0B carries a checksum: with 20 data bytes, 26 = 20 + 6 is still partial, and 30 = 20
    // + 10 completes it.
    const FrameBytes frame = ChecksummedFrame(0x0B, FrameBytes(20, 0x11));
    port->Push(Range(frame, 0, 26));
    EXPECT_TRUE(port->Writes().empty());
    port->Push(Range(frame, 26, 30));
    EXPECT_EQ(port->TakeWrites(),
              std::vector<FrameBytes>{FrameBytes({0x02, 0x0B, 0x80, 0x01, 0x00, 0x55, 0x03})});
}

TEST_F(ReceiveEngine, UnknownCodeGetsStatus55WithBit15Set) {
    EXPECT_EQ(Exchange(ChecksummedFrame(0x0000)), std::vector<FrameBytes>{kUnknown0});
    // Completion order: the request is read, both queues are purged, then the reply goes out.
    const auto log = port->Log();
    ASSERT_GE(log.size(), 3u);
    // Only the last three log entries are compared, because earlier ones come from Start.
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"read 10", "purge in out", "write 7"}));
}

TEST_F(ReceiveEngine, WrongStxAndEtxAreDispatchedAllTheSame) {
    FrameBytes frame = ChecksummedFrame(0x0000, {9, 9});
    // STX and ETX are replaced, yet the reply is the same unknown-code status.
    frame.front() = 0x7E;
    frame.back() = 0x00;
    EXPECT_EQ(Exchange(frame), std::vector<FrameBytes>{kUnknown0});
}

TEST_F(ReceiveEngine, ExactlyFullFrameIsAcceptedOneMoreByteOverflows) {
    // 528 + 10 = 538 bytes fills the buffer, whose reset ETX sits at index 537.
    const FrameBytes full = ChecksummedFrame(0x0B, FrameBytes(528, 0xEE));
    ASSERT_EQ(full.size(), 538u);
    EXPECT_EQ(Exchange(full).size(), 1u);

    FrameBytes tooLong = full;
    tooLong.push_back(0x00);
    port->ClearLog();
    EXPECT_TRUE(Exchange(tooLong).empty());
    EXPECT_EQ(arch->RxBufferForTest().Overflow, 1u);
    EXPECT_EQ(arch->RxBufferForTest().Count, 0);
    // All 539 bytes are read in one call, only the input queue is purged, and nothing is written.
    EXPECT_EQ(port->Log(), (std::vector<std::string>{"read 539", "purge in"}));
    EXPECT_TRUE(arch->RxTimerArmed());
    // Expiry of the timer is what clears Overflow.
    EXPECT_TRUE(arch->ExpireRxTimerNow());
    EXPECT_EQ(arch->RxBufferForTest().Overflow, 0u);
}

TEST_F(ReceiveEngine, OverflowKeepsWhatWasGatheredAndReadsAtMost1024) {
    // 10 bytes of a frame, then 2000 more: one read takes 1024, the 10 bytes gathered earlier
    // stay, and the purge empties the rest of the input.
    port->Push(Range(ChecksummedFrame(0x0B, FrameBytes(100, 1)), 0, 10));
    port->ClearLog();
    port->Push(FrameBytes(2000, 0xAB));
    EXPECT_EQ(port->Log(), (std::vector<std::string>{"read 1024", "purge in"}));
    EXPECT_EQ(arch->RxBufferForTest().Count, 10);
    EXPECT_EQ(arch->RxBufferForTest().Overflow, 1u);
    EXPECT_EQ(port->InputCount(), 0);
    EXPECT_TRUE(port->Writes().empty());
}

TEST_F(ReceiveEngine, TwoFramesInOneBurstAreDroppedAtTheTimeout) {
    FrameBytes two = PlainFrame(1);
    const FrameBytes second = PlainFrame(1);
    two.insert(two.end(), second.begin(), second.end());
    // Twelve bytes of code 1 do not equal its six-byte length, so no frame completes and nothing
    // is answered.
    EXPECT_TRUE(Exchange(two).empty());
    port->ClearLog();
    EXPECT_TRUE(arch->ExpireRxTimerNow());
    // The timeout purges both queues, resets the buffer and disarms the timer.
    EXPECT_EQ(port->Log(), std::vector<std::string>{"purge in out"});
    EXPECT_EQ(arch->RxBufferForTest().Count, 0);
    EXPECT_FALSE(arch->RxTimerArmed());
    EXPECT_FALSE(arch->ExpireRxTimerNow()); // nothing running, nothing happens
    EXPECT_EQ(Exchange(PlainFrame(1)).size(), 1u);
}

TEST_F(ReceiveEngine, RepeatBeforeAnyReplySendsNothingAndTheNextRequestWorks) {
    port->ClearLog();
    // A repeat with no reply stored is read and reset without purge or write.
    EXPECT_TRUE(Exchange({0x02, 0xFF, 0x7F, 0x00, 0x00, 0x03}).empty());
    EXPECT_EQ(port->Log(), std::vector<std::string>{"read 6"}); // reset without purge
    EXPECT_EQ(arch->RxBufferForTest().Count, 0);
    EXPECT_EQ(Exchange(ChecksummedFrame(0)), std::vector<FrameBytes>{kUnknown0});
}

TEST_F(ReceiveEngine, RepeatAfterAReplyWithoutPollSendsNothing) {
    // Unlike the time reply, replies to these requests are not resent on a repeat.
    for (const FrameBytes& request : {ChecksummedFrame(0x0000), PlainFrame(165, {1}), PlainFrame(166)}) {
        ASSERT_EQ(Exchange(request).size(), 1u);
        EXPECT_TRUE(Exchange(PlainFrame(0x7FFF)).empty());
    }
}

TEST_F(ReceiveEngine, FailureEscapingAHandlerIsReportedAndTheLinkGoesOn) {
    // The failed write turns into an error event, the buffer is reset, and the next request is
    // answered normally.
    port->FailNextWrites = 1;
    EXPECT_TRUE(Exchange(PlainFrame(1)).empty());
    ASSERT_EQ(Copy(errors).size(), 1u);
    EXPECT_NE(Copy(errors)[0].find("COM Port Error"), std::string::npos);
    EXPECT_EQ(arch->RxBufferForTest().Count, 0);
    EXPECT_EQ(Exchange(PlainFrame(1)).size(), 1u);
}

TEST_F(ReceiveEngine, TimeoutErrorsGoToTheErrorEvent) {
    port->Push({0x02, 0x01});
    // Two bytes arm the timer; closing the port makes the timeout's purge fail, and the failure
    // reaches OnError while ExpireRxTimerNow still returns true.
    arch->ClosePort();
    EXPECT_TRUE(arch->ExpireRxTimerNow()); // the purge fails on the closed port
    ASSERT_EQ(Copy(errors).size(), 1u);
    EXPECT_NE(Copy(errors)[0].find("PurgeComm"), std::string::npos);
}

TEST_F(ReceiveEngine, Command8IsDisposedOfWithoutReplyOrPurge) {
    port->ClearLog();
    // Three data bytes plus ten of overhead are read as 13; the frame is then dropped with no
    // purge and no reply.
    EXPECT_TRUE(Exchange(ChecksummedFrame(8, {1, 2, 3})).empty());
    EXPECT_EQ(port->Log(), std::vector<std::string>{"read 13"});
    EXPECT_EQ(arch->RxBufferForTest().Count, 0);
    EXPECT_EQ(Exchange(PlainFrame(1)).size(), 1u);
}

TEST(ReceiveEngineHelpers, VerifyChecksumAndFixedLength) {
    TRxBuffer b;
    ResetBuffer(b);
    const FrameBytes good = ChecksummedFrame(3, FrameBytes(32, 0x41));
    std::copy(good.begin(), good.end(), b.Frame.Bytes());
    EXPECT_TRUE(VerifyChecksum(b.Frame));
    // With a length given, the sum is checked over that length, so 16 fails on this 32-byte frame.
    EXPECT_TRUE(VerifyChecksum(b.Frame, 32));
    EXPECT_FALSE(VerifyChecksum(b.Frame, 16)); // another length fails
    b.Frame.Data[7] ^= 1;
    EXPECT_FALSE(VerifyChecksum(b.Frame));
}

class TracedEngine : public ArhiverTest {
  protected:
    void SetUp() override {
        trace = true;
        Start();
    }
};

TEST_F(TracedEngine, EveryFrameAndReplyIsLoggedInHex) {
    Exchange(ChecksummedFrame(0));
    const auto lines = Copy(traceLines);
    ASSERT_EQ(lines.size(), 2u);
    // Each byte is printed as two hex digits; the checksum 01 00 04 00 is Adler32 over four zero
    // bytes: a stays 1 and b reaches 4.
    EXPECT_EQ(lines[0], "rx 02 00 00 00 00 01 00 04 00 03");
    EXPECT_EQ(lines[1], "tx 02 00 80 01 00 55 03");
}
