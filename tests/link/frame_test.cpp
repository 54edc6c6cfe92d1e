/*
 * Unit checks for the frame helpers: Adler32 against known values and a per-byte reference, the
 * overhead for each kind of command code, the layout of a reset receive buffer and the
 * exact-length rule for a complete frame.
 */
#include "link/link_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Adler32, PublishedValues) {
    EXPECT_EQ(Adler32(nullptr, 0), 1u);
    const std::string wiki = "Wikipedia";
    EXPECT_EQ(Adler32(reinterpret_cast<const std::uint8_t*>(wiki.data()), wiki.size()), 0x11E60398u);
    // Long runs of 0xFF exercise the reduction after every byte.
    std::string ff(5552 * 3, '\xFF');
    // Reference sums reduced modulo 65521 after every byte; the tested function must give the same
    // (b << 16) | a.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : ff) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(Adler32(reinterpret_cast<const std::uint8_t*>(ff.data()), ff.size()), (b << 16) | a);
}

TEST(FrameOverhead, PlainAndChecksummedCodes) {
    // These codes have six bytes of overhead; the codes below, including 0 and those with bit 15
    // set, have ten.
    for (std::uint16_t plain : {1, 6, 9, 10, 18, 165, 166, 0x7FFF})
        EXPECT_EQ(FrameOverhead(plain), 6u) << plain;
    for (std::uint16_t sum : {0, 2, 3, 4, 5, 7, 8, 19, 20, 21, 23, 25, 11, 0x8001, 0xFFFF})
        EXPECT_EQ(FrameOverhead(sum), 10u) << sum;
}

TEST(ResetBuffer, MarkersAndZeros) {
    TRxBuffer b;
    std::memset(b.Frame.Bytes(), 0x5A, kFrameSize);
    b.Count = 17;
    b.Overflow = 1;
    ResetBuffer(b);
    EXPECT_EQ(b.Count, 0);
    EXPECT_EQ(b.Overflow, 0u);
    EXPECT_EQ(b.WritePos, b.Frame.Bytes());
    const auto* raw = b.Frame.Bytes();
    EXPECT_EQ(raw[0], 0x02);
    for (std::size_t i = 1; i < 533; ++i)
        ASSERT_EQ(raw[i], 0) << i;
    for (std::size_t i = 533; i < 537; ++i)
        EXPECT_EQ(raw[i], 0xFF);
    EXPECT_EQ(raw[537], 0x03);
}

TEST(IsFrameComplete, LengthRule) {
    TRxBuffer b;
    ResetBuffer(b);
    // Code 0x7FFF with no data is complete at exactly 6 bytes.
    SetFrameHeader(b.Frame, 0x7FFF, 0);
    EXPECT_FALSE(IsFrameComplete(b.Frame, 5));
    EXPECT_TRUE(IsFrameComplete(b.Frame, 6));
    // Code 3 with 32 data bytes is complete only at 32 + 10 = 42 bytes: 38 is too few and 43 is
    // not complete either.
    SetFrameHeader(b.Frame, 3, 32);
    EXPECT_FALSE(IsFrameComplete(b.Frame, 32 + 6));
    EXPECT_TRUE(IsFrameComplete(b.Frame, 32 + 10));
    EXPECT_FALSE(IsFrameComplete(b.Frame, 32 + 11));
}
