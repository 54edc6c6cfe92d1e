// The link commands (1, 8, 165, 166) as a family on their own: what they send
// and the link steps they take, in order, without a port.
#include "archive/TBlowfish_cipher_class.h"
#include "common/le_bytes.h"
#include "link/link_commands.h"
#include "link_frame_bytes.h"
#include "recording_reply_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the link commands directly against a recording sink and a clock set by now; a repeat
// request is answered from the sink's last recorded reply, any other frame through Handle, which
// must claim it.
class LinkFamily : public ::testing::Test {
  protected:
    // Hands one frame to the family (a repeat request as the engine does);
    // returns the replies sent.
    std::vector<FrameBytes> Exchange(const FrameBytes& wire) {
        TLinkFrame request{};
        // The wire bytes must fit in the zeroed frame.
        std::memcpy(request.Bytes(), wire.data(), wire.size());
        TLinkFrame reply{};
        if (FrameCmd(request) == kRepeatRequest)
            link.Repeat(sink.LastReply(), reply);
        else
            EXPECT_TRUE(link.Handle(request, reply));
        return sink.TakeWrites();
    }

    LocalDateTime now{2024, 2, 29, 23, 59, 58};
    RecordingReplySink sink;
    TLinkCommands link{sink, [this] { return now; }};
};

TEST_F(LinkFamily, TimeIsTheClocksAndRaisesTheLinkStateOnce) {
    const auto first = Exchange(PlainFrame(1));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].size(), 19u);
    // Bytes 6 to 13 carry the enciphered date: decoded, 0xE8 0x07 is 2024 little-endian, then
    // month, day, hour, minute, second and a zero; the Adler-32 of bytes 1 to 13 follows.
    FrameBytes data(first[0].begin() + 6, first[0].begin() + 14);
    SharedCipher().Execute(blf_decode, data.data(), 8);
    EXPECT_EQ(data, (FrameBytes{0xE8, 0x07, 2, 29, 23, 59, 58, 0}));
    EXPECT_EQ(GetU32(first[0].data() + 14), Adler32(first[0].data() + 1, 13));

    now = LocalDateTime{2025, 1, 1, 0, 0, 1};
    // Code 0x7FFF takes the repeat path and resends the recorded bytes although the clock moved; a
    // fresh 1 reads the new time, yet the link state is raised only once.
    EXPECT_EQ(Exchange(PlainFrame(0x7FFF)), first) << "the repeat sends the same bytes";
    EXPECT_NE(Exchange(PlainFrame(1)), first);
    EXPECT_EQ(sink.States(), std::vector<int>{1});
}

TEST_F(LinkFamily, IgnoredFrameIsDisposedOfWithoutAnAnswer) {
    sink.TakeSteps();
    // Command 8 sends nothing; the sink records only a dispose step.
    EXPECT_TRUE(Exchange(PlainFrame(8)).empty());
    EXPECT_EQ(sink.TakeSteps(), std::vector<std::string>{"dispose"});
}

TEST_F(LinkFamily, SpeedIsChosenBy165AndAppliedBy166BeforeItsReply) {
    struct Case {
        std::uint8_t index;
        std::uint8_t status;
        int chosen;
    };
    // Indexes 5 and 0xFF are refused and keep the earlier choice (0, then 2); the reply echoes the
    // index after the status.
    for (const Case& c : {Case{5, 0xFF, 0}, Case{2, 0xAA, 2}, Case{0xFF, 0xFF, 2}}) {
        EXPECT_EQ(
            Exchange(PlainFrame(165, {c.index})),
            std::vector<FrameBytes>{FrameBytes({0x02, 0xA5, 0x80, 0x01, 0x00, c.status, c.index, 0x03})})
            << int(c.index);
        EXPECT_EQ(link.BaudRateIndex(), c.chosen);
    }
    sink.TakeSteps();
    EXPECT_EQ(Exchange(PlainFrame(166)),
              std::vector<FrameBytes>{FrameBytes({0x02, 0xA6, 0x80, 0x01, 0x00, 0xAA, 0x03})});
    // Recorded as the last reply first, then the new speed, then sent at it.
    EXPECT_EQ(sink.TakeSteps(), (std::vector<std::string>{"record", "speed 2", "send 7"}));
    // The 166 reply is recorded for repeats; its code is the request's with 0x8000 set, so 0x00A6
    // becomes 0x80A6.
    EXPECT_EQ(FrameCmd(sink.LastReply()), 0x80A6);
}

TEST_F(LinkFamily, ApplyWithoutSelectGoesTo9600) {
    // With no 165 the index is still 0, and 166 applies it.
    Exchange(PlainFrame(166));
    EXPECT_EQ(sink.TakeSteps(), (std::vector<std::string>{"record", "speed 0", "send 7"}));
}

TEST_F(LinkFamily, OtherCodesAreNotItsOwn) {
    TLinkFrame request{}, reply{};
    // Code 2 is not a link command, so Handle declines it and sends nothing.
    SetFrameHeader(request, 2, 0);
    EXPECT_FALSE(link.Handle(request, reply));
    EXPECT_TRUE(sink.TakeWrites().empty());
}

} // namespace
