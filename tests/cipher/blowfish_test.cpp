/*
 * Checks the Blowfish block cipher against published ECB vectors in both word orders, and pins its
 * edge rules. Fixed-seed random buffers stand in for data; `Encode` runs a copy through `Execute`.
 * The tests cover space padding of short tails and short keys, the 72-byte key cut, rejection of
 * empty keys and no-ops on bad lengths or actions. They also check that `SetIntEndian` keeps the
 * existing schedule, and that `SharedCipher` returns one instance that threads can use at once.
 */
#include "archive/TBlowfish_cipher_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Block = std::array<std::uint8_t, 8>;

// Reads exactly 16 hex digits into 8 bytes, two digits per byte, so "4EF9..." gives b[0] = 0x4E
// and b[1] = 0xF9; `stoul` throws on a non-hex pair.
Block FromHex(const char* hex) {
    Block b{};
    for (std::size_t i = 0; i < 8; ++i)
        b[i] = static_cast<std::uint8_t>(std::stoul(std::string(hex + 2 * i, 2), nullptr, 16));
    return b;
}

// The link's order keeps each 32-bit word least significant byte first, so the
// published vectors carry over by reversing the bytes of every word.
Block SwapWords(Block b) {
    // Each 4-byte half is reversed on its own, so 00 01 02 03 04 05 06 07 becomes 03 02 01 00 07
    // 06 05 04.
    std::reverse(b.begin(), b.begin() + 4);
    std::reverse(b.begin() + 4, b.end());
    return b;
}

// The length is passed explicitly so zero bytes stay inside the string; an all-zero block gives an
// 8-character key, not an empty one.
std::string AsKey(const Block& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Data is taken by value, so the caller's buffer is left as it was and the coded copy is returned.
std::vector<std::uint8_t> Encode(const TBlowfish_cipher& c, std::vector<std::uint8_t> data) {
    c.Execute(blf_encode, data.data(), static_cast<std::int32_t>(data.size()));
    return data;
}

// The generator is seeded from the salt, so every run sees the same bytes, while different salts
// give different inputs; each byte is the low 8 bits of one draw.
std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned salt) {
    std::mt19937 rng(1234 + salt);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<std::uint8_t>(rng());
    return v;
}

// Each member is a 16-digit hex string for `FromHex`.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published Blowfish ECB vectors (key, plaintext, ciphertext), in the
// algorithm's own byte order.
const Vector kPublished[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
};

// Each `TEST_P` below runs once per entry of `kPublished`.
class PublishedVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(PublishedVectors, LittleEndianMatchesTheAlgorithmsOrder) {
    const Vector& v = GetParam();
    TBlowfish_cipher c(AsKey(FromHex(v.key)));
    c.SetIntEndian(little_endian);
    // A key set in the constructor was scheduled in the default order, and changing the order
    // keeps that schedule, so the key is set again to be read little-endian.
    c.SetKey(AsKey(FromHex(v.key))); // key words are read in the chosen order too
    Block data = FromHex(v.plain);
    c.Execute(blf_encode, data.data(), 8);
    EXPECT_EQ(data, FromHex(v.cipher));
    c.Execute(blf_decode, data.data(), 8);
    EXPECT_EQ(data, FromHex(v.plain));
}

// A freshly keyed cipher is expected to report big_endian; in that order the key, plaintext and
// ciphertext all match the published ones only after `SwapWords`.
TEST_P(PublishedVectors, BigEndianIsTheSameCipherWithEveryWordReversed) {
    const Vector& v = GetParam();
    const TBlowfish_cipher c(AsKey(SwapWords(FromHex(v.key))));
    ASSERT_EQ(c.IntEndian(), big_endian);
    Block data = SwapWords(FromHex(v.plain));
    c.Execute(blf_encode, data.data(), 8);
    EXPECT_EQ(data, SwapWords(FromHex(v.cipher)));
    c.Execute(blf_decode, data.data(), 8);
    EXPECT_EQ(data, SwapWords(FromHex(v.plain)));
}

INSTANTIATE_TEST_SUITE_P(Blowfish, PublishedVectors, ::testing::ValuesIn(kPublished));

TEST(Blowfish, ZeroKeyVectorInBothOrders) {
    TBlowfish_cipher c(std::string(8, '\0'));
    Block data{};
    c.Execute(blf_encode, data.data(), 8);
    // This is the published zero-key ciphertext 4EF99745 6198DD78 with the bytes of each word
    // reversed.
    EXPECT_EQ(data, FromHex("4597F94E78DD9861"));
    c.SetIntEndian(little_endian); // a zero key reads the same in either order
    data = {};
    c.Execute(blf_encode, data.data(), 8);
    EXPECT_EQ(data, FromHex("4EF997456198DD78"));
}

// All lengths are multiples of 8, because only whole blocks decode back; the `EXPECT_NE` makes
// sure encoding changed the bytes at all.
TEST(Blowfish, DecodeRestoresWholeBlocks) {
    for (TIntEndian order : {big_endian, little_endian}) {
        TBlowfish_cipher c;
        c.SetIntEndian(order);
        for (std::size_t n : {8u, 24u, 528u}) {
            const auto plain = RandomBytes(n, static_cast<unsigned>(n));
            auto data = Encode(c, plain);
            EXPECT_NE(data, plain);
            c.Execute(blf_decode, data.data(), static_cast<std::int32_t>(n));
            EXPECT_EQ(data, plain) << "length " << n << " order " << int(order);
        }
    }
}

TEST(Blowfish, BlocksAreIndependent) {
    // No chaining: equal blocks give equal results wherever they stand.
    const TBlowfish_cipher c;
    // Three identical blocks of 0x5A must give three identical coded blocks.
    std::vector<std::uint8_t> data(24, 0x5A);
    data = Encode(c, data);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8, data.begin() + 8));
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8, data.begin() + 16));
}

TEST(Blowfish, TailIsPaddedWithSpacesAndOnlyItsBytesWritten) {
    const TBlowfish_cipher c;
    for (TBlowfish_action action : {blf_encode, blf_decode}) {
        // Eleven bytes: one whole block, then a tail of three.
        const auto plain = RandomBytes(11, 7);
        std::vector<std::uint8_t> buffer = plain;
        // 11 = 8 + 3, so the tail is padded with five spaces to make a block, yet only bytes 8..10
        // may be written; bytes 11..15 must keep their 0xEE.
        buffer.resize(16, 0xEE); // bytes past the tail must stay untouched
        c.Execute(action, buffer.data(), 11);

        std::vector<std::uint8_t> head(plain.begin(), plain.begin() + 8);
        c.Execute(action, head.data(), 8);
        std::vector<std::uint8_t> tail(plain.begin() + 8, plain.end());
        tail.resize(8, ' ');
        c.Execute(action, tail.data(), 8);

        EXPECT_TRUE(std::equal(head.begin(), head.end(), buffer.begin()));
        EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 3, buffer.begin() + 8));
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 11, buffer.end()),
                  std::vector<std::uint8_t>(5, 0xEE));
    }
}

TEST(Blowfish, ThreeByteBufferIsEncodedAsItsBytesAndFiveSpaces) {
    const TBlowfish_cipher c;
    std::array<std::uint8_t, 3> small = {'a', 'b', 'c'};
    // Only the first 3 coded bytes of the padded block come back; the other five are dropped.
    c.Execute(blf_encode, small.data(), 3);
    std::array<std::uint8_t, 8> padded = {'a', 'b', 'c', ' ', ' ', ' ', ' ', ' '};
    c.Execute(blf_encode, padded.data(), 8);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), padded.begin()));
}

TEST(Blowfish, NonPositiveLengthOrUnknownActionLeavesBytes) {
    const TBlowfish_cipher c;
    const auto plain = RandomBytes(16, 3);
    for (std::int32_t length : {0, -1, -8}) {
        auto data = plain;
        c.Execute(blf_encode, data.data(), length);
        EXPECT_EQ(data, plain);
    }
    // A zero length must not touch the pointer, so a null buffer is accepted.
    c.Execute(blf_decode, nullptr, 0); // no byte is touched, so no buffer is needed
    for (int action : {2, 255, -1}) {
        auto data = plain;
        // Values outside the enum are passed as plain ints; none of them may change the 13 bytes.
        c.Execute(action, data.data(), 13);
        EXPECT_EQ(data, plain) << "action " << action;
    }
}

TEST(Blowfish, ShortKeysArePaddedWithSpacesAndLongKeysCutAt72Bytes) {
    const auto sample = RandomBytes(64, 9);
    // "abc" is padded with spaces to "abc     ", so both keys give the same schedule, while "abcd"
    // differs in its fourth byte.
    EXPECT_EQ(Encode(TBlowfish_cipher("abc"), sample), Encode(TBlowfish_cipher("abc     "), sample));
    EXPECT_NE(Encode(TBlowfish_cipher("abc"), sample), Encode(TBlowfish_cipher("abcd"), sample));

    const std::string first72(72, 'k');
    // Both keys share their first 72 bytes, so anything after that is ignored; changing byte 71
    // must change the result.
    EXPECT_EQ(Encode(TBlowfish_cipher(first72 + "one tail"), sample),
              Encode(TBlowfish_cipher(first72 + "another tail, longer"), sample));
    EXPECT_NE(Encode(TBlowfish_cipher(first72.substr(0, 71) + "x"), sample),
              Encode(TBlowfish_cipher(first72), sample));
}

TEST(Blowfish, BuiltInKeyIsTheDefault) {
    const auto sample = RandomBytes(24, 5);
    EXPECT_EQ(Encode(TBlowfish_cipher(), sample),
              Encode(TBlowfish_cipher(TBlowfish_cipher::kBuiltInKey), sample));
    EXPECT_EQ(Encode(SharedCipher(), sample), Encode(TBlowfish_cipher(), sample));
    // Equal addresses show that `SharedCipher` hands out one instance each call.
    EXPECT_EQ(&SharedCipher(), &SharedCipher());
}

TEST(Blowfish, WritingIntEndianKeepsTheSchedule) {
    // A schedule built in the link's order and then used in the other order is
    // the same schedule with every data word read the other way round...
    TBlowfish_cipher switched("schedule key");
    const auto plain = RandomBytes(8, 11);
    Block linkOrder;
    std::copy(plain.begin(), plain.end(), linkOrder.begin());
    const Block reversedInput = SwapWords(linkOrder);
    switched.Execute(blf_encode, linkOrder.data(), 8);
    switched.SetIntEndian(little_endian);
    EXPECT_EQ(switched.IntEndian(), little_endian);
    Block other = reversedInput;
    switched.Execute(blf_encode, other.data(), 8);
    // After the switch, feeding the word-swapped input gives the word-swapped output, which proves
    // the schedule itself was not rebuilt.
    EXPECT_EQ(other, SwapWords(linkOrder));

    // ...and therefore a different cipher from one keyed in that order.
    TBlowfish_cipher rekeyed("schedule key");
    rekeyed.SetIntEndian(little_endian);
    rekeyed.SetKey("schedule key");
    Block again = reversedInput;
    rekeyed.Execute(blf_encode, again.data(), 8);
    // A schedule built with the key read little-endian must give a different result for the same
    // input.
    EXPECT_NE(again, other);
}

TEST(Blowfish, SharedCipherServesSeveralThreadsAtOnce) {
    // Execute keeps its block on the stack and only reads the instance.
    const TBlowfish_cipher reference;
    std::vector<std::vector<std::uint8_t>> plain, expected;
    for (unsigned t = 0; t < 4; ++t) {
        // 523 bytes are 65 whole blocks and a 3-byte tail, so both paths run concurrently.
        plain.push_back(RandomBytes(523, 100 + t)); // whole blocks and a tail
        expected.push_back(Encode(reference, plain.back()));
    }
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                auto data = plain[t];
                SharedCipher().Execute(blf_encode, data.data(), static_cast<std::int32_t>(data.size()));
                // Each thread counts only into its own slot, so the threads never write the same
                // counter.
                if (data != expected[t]) ++wrong[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(Blowfish, EmptyKeyIsRefused) {
    // The empty key is refused in the constructor and in `SetKey` alike.
    EXPECT_THROW(TBlowfish_cipher(std::string_view{}), std::invalid_argument);
    TBlowfish_cipher c;
    EXPECT_THROW(c.SetKey(""), std::invalid_argument);
}

} // namespace
