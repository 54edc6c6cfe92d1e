// The link commands: time (1), speed selection (165) and application (166).
#include "arhiver_fixture.h"

#include "archive/TBlowfish_cipher_class.h"
#include "common/le_bytes.h"

// Starts the archiver for each test; replies to command 1 are deciphered with the shared cipher.
class LinkCommands : public ArhiverTest {
  protected:
    void SetUp() override { Start(); }

    // Checks the envelope of a reply to command 1 and returns its decoded data.
    FrameBytes DecodeTimeReply(const FrameBytes& r) {
        // Nineteen bytes: STX, code 0x8001 little-endian, length 9 (the status plus 8 data bytes),
        // status 0xAA, 8 enciphered bytes, an Adler32 over bytes 1 to 13, and ETX.
        EXPECT_EQ(r.size(), 19u);
        if (r.size() != 19) return {};
        EXPECT_EQ(FrameBytes(r.begin(), r.begin() + 6), (FrameBytes{0x02, 0x01, 0x80, 0x09, 0x00, 0xAA}));
        EXPECT_EQ(GetU32(r.data() + 14), Adler32(r.data() + 1, 13));
        EXPECT_EQ(r[18], 0x03);
        FrameBytes data(r.begin() + 6, r.begin() + 14);
        // Deciphers the 8 data bytes in place.
        SharedCipher().Execute(blf_decode, data.data(), 8);
        return data;
    }
};

TEST_F(LinkCommands, TimeIsThePcClockAndItsRepeatResendsTheSameBytes) {
    const auto first = Exchange(PlainFrame(1));
    ASSERT_EQ(first.size(), 1u);
    // Year as two little-endian bytes, then month, day, hour, minute, second and a zero byte.
    EXPECT_EQ(DecodeTimeReply(first[0]), (FrameBytes{0xE8, 0x07, 2, 29, 23, 59, 58, 0}));

    {
        std::lock_guard lk(m);
        now = LocalDateTime{2025, 1, 1, 0, 0, 1};
    }
    // The clock has changed, yet the repeat request 0x7FFF resends the stored first reply byte for
    // byte, twice.
    EXPECT_EQ(Exchange(PlainFrame(0x7FFF)), first);
    EXPECT_EQ(Exchange(PlainFrame(0x7FFF)), first);

    const auto second = Exchange(PlainFrame(1));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(DecodeTimeReply(second[0]), (FrameBytes{0xE9, 0x07, 1, 1, 0, 0, 1, 0}));

    // The link came up once: one event, state 1.
    EXPECT_EQ(Copy(states), std::vector<int>{1});
    EXPECT_EQ(arch->State(), 1);
}

TEST_F(LinkCommands, SelectBaudRateRefusesIndexesAbove4AndEchoesTheIndex) {
    struct Case {
        std::uint8_t index;
        std::uint8_t status;
        int expectedIndex;
    };
    // Refused indexes (5, 0xFF) get status 0xFF and keep the previous selection, 0 and then 2;
    // every reply echoes the index that was sent.
    for (const Case& c :
         {Case{5, 0xFF, 0}, Case{2, 0xAA, 2}, Case{0xFF, 0xFF, 2}, Case{4, 0xAA, 4}, Case{0, 0xAA, 0}}) {
        EXPECT_EQ(
            Exchange(PlainFrame(165, {c.index})),
            std::vector<FrameBytes>{FrameBytes({0x02, 0xA5, 0x80, 0x01, 0x00, c.status, c.index, 0x03})})
            << int(c.index);
        EXPECT_EQ(arch->BaudRateIndex(), c.expectedIndex);
        EXPECT_EQ(port->BaudRate(), TBaudRate::br9600); // not until 166
    }
    EXPECT_TRUE(Copy(marks).empty());
}

TEST_F(LinkCommands, ApplyBaudRateSwitchesBeforeItAnswers) {
    Exchange(PlainFrame(165, {2}));
    port->ClearLog();
    EXPECT_EQ(Exchange(PlainFrame(166)),
              std::vector<FrameBytes>{FrameBytes({0x02, 0xA6, 0x80, 0x01, 0x00, 0xAA, 0x03})});
    EXPECT_EQ(port->BaudRate(), TBaudRate::br38400);
    // The port is switched and purged before the reply is written.
    EXPECT_EQ(port->Log(), (std::vector<std::string>{"read 6", "baud 10", "purge in out", "write 7"}));
    EXPECT_EQ(Copy(marks), std::vector<int>{2});
}

TEST_F(LinkCommands, ApplyWithoutSelectGoesTo9600) {
    // With no selection made, the selected index is 0, so 166 brings the port from 115200 down to
    // 9600.
    port->SetBaudRate(TBaudRate::br115200);
    EXPECT_EQ(Exchange(PlainFrame(166)).size(), 1u);
    EXPECT_EQ(port->BaudRate(), TBaudRate::br9600);
    EXPECT_EQ(Copy(marks), std::vector<int>{0});
}

TEST_F(LinkCommands, SetBaudRateByIndex) {
    const TBaudRate speeds[] = {TBaudRate::br9600, TBaudRate::br19200, TBaudRate::br38400, TBaudRate::br57600,
                                TBaudRate::br115200};
    for (std::uint8_t i = 0; i < 5; ++i) {
        arch->SetBaudRate(i);
        EXPECT_EQ(port->BaudRate(), speeds[i]);
    }
    // An index above 4 leaves the speed at its last value and raises no mark.
    arch->SetBaudRate(5);
    EXPECT_EQ(port->BaudRate(), TBaudRate::br115200);
    EXPECT_EQ(Copy(marks), (std::vector<int>{0, 1, 2, 3, 4}));
}
