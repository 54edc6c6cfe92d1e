#include "archive/TBlowfish_cipher_class.h"

#include "archive/blowfish_pi_tables.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// big_endian: byte 0 is the least significant byte; little_endian: byte 0 is
// the most significant byte (the order of the published algorithm).
inline std::uint32_t LoadWord(const std::uint8_t* p, TIntEndian order) {
    if (order == big_endian)
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

inline void StoreWord(std::uint8_t* p, std::uint32_t v, TIntEndian order) {
    if (order == big_endian) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
        p[3] = static_cast<std::uint8_t>(v >> 24);
    } else {
        p[0] = static_cast<std::uint8_t>(v >> 24);
        p[1] = static_cast<std::uint8_t>(v >> 16);
        p[2] = static_cast<std::uint8_t>(v >> 8);
        p[3] = static_cast<std::uint8_t>(v);
    }
}

inline std::uint32_t F(const TBlowfish_key& k, std::uint32_t x) {
    return ((k.S[0][x >> 24] + k.S[1][(x >> 16) & 0xFF]) ^ k.S[2][(x >> 8) & 0xFF]) + k.S[3][x & 0xFF];
}

// The rounds are written out two at a time so that the exchange of L and R
// costs nothing; this is the hot loop of every frame the link carries.
#define BLF_ROUND_PAIR(a, b)                                                                                 \
    L ^= P[a];                                                                                               \
    R ^= F(k, L);                                                                                            \
    R ^= P[b];                                                                                               \
    L ^= F(k, R);

inline void Encipher(const TBlowfish_key& k, std::uint32_t& xl, std::uint32_t& xr) {
    const std::uint32_t* P = k.P;
    std::uint32_t L = xl, R = xr;
    BLF_ROUND_PAIR(0, 1)
    BLF_ROUND_PAIR(2, 3)
    BLF_ROUND_PAIR(4, 5)
    BLF_ROUND_PAIR(6, 7)
    BLF_ROUND_PAIR(8, 9)
    BLF_ROUND_PAIR(10, 11)
    BLF_ROUND_PAIR(12, 13)
    BLF_ROUND_PAIR(14, 15)
    // After 16 rounds and the exchange back, R gets P[16] and L gets P[17];
    // with the rounds unrolled in pairs the halves already sit where the
    // final exchange would leave them.
    xl = R ^ P[17];
    xr = L ^ P[16];
}

inline void Decipher(const TBlowfish_key& k, std::uint32_t& xl, std::uint32_t& xr) {
    const std::uint32_t* P = k.P;
    std::uint32_t L = xl, R = xr;
    BLF_ROUND_PAIR(17, 16)
    BLF_ROUND_PAIR(15, 14)
    BLF_ROUND_PAIR(13, 12)
    BLF_ROUND_PAIR(11, 10)
    BLF_ROUND_PAIR(9, 8)
    BLF_ROUND_PAIR(7, 6)
    BLF_ROUND_PAIR(5, 4)
    BLF_ROUND_PAIR(3, 2)
    xl = R ^ P[0];
    xr = L ^ P[1];
}

#undef BLF_ROUND_PAIR

// One pass over the buffer with the action and byte order fixed at compile
// time, so the block loop carries no branches besides the tail.
template <bool Encode, TIntEndian Order>
void TransformBuffer(const TBlowfish_key& k, std::uint8_t* p, std::int32_t length) {
    std::int32_t remaining = length;
    while (remaining >= 8) {
        std::uint32_t L = LoadWord(p, Order);
        std::uint32_t R = LoadWord(p + 4, Order);
        if constexpr (Encode)
            Encipher(k, L, R);
        else
            Decipher(k, L, R);
        StoreWord(p, L, Order);
        StoreWord(p + 4, R, Order);
        p += 8;
        remaining -= 8;
    }
    if (remaining > 0) {
        // The tail: padded with spaces, transformed whole, and only its own
        // bytes written back - the rest of the result goes nowhere.
        std::uint8_t block[8];
        std::memset(block, ' ', sizeof block);
        std::memcpy(block, p, static_cast<std::size_t>(remaining));
        std::uint32_t L = LoadWord(block, Order);
        std::uint32_t R = LoadWord(block + 4, Order);
        if constexpr (Encode)
            Encipher(k, L, R);
        else
            Decipher(k, L, R);
        StoreWord(block, L, Order);
        StoreWord(block + 4, R, Order);
        std::memcpy(p, block, static_cast<std::size_t>(remaining));
    }
}

} // namespace

TBlowfish_cipher::TBlowfish_cipher() : TBlowfish_cipher(kBuiltInKey) {}

TBlowfish_cipher::TBlowfish_cipher(std::string_view Key) {
    FIntEndian = big_endian;
    SetKey(Key);
}

void TBlowfish_cipher::SetKey(std::string_view Key) {
    // An empty key has no bytes to mix into the P-array; rather than build a
    // schedule from nothing, it is refused. The program itself never uses one.
    if (Key.empty()) throw std::invalid_argument("Blowfish key must not be empty");

    std::string padded(Key);
    while (padded.size() % 8 != 0)
        padded.push_back(' ');
    const auto* key = reinterpret_cast<const std::uint8_t*>(padded.data());
    const std::size_t keyLength = padded.size();

    std::memcpy(FKey.S, kBlowfishInitS, sizeof FKey.S);
    std::size_t pos = 0;
    for (int i = 0; i < 18; ++i) {
        FKey.P[i] = kBlowfishInitP[i] ^ LoadWord(key + pos, FIntEndian);
        pos += 4;
        if (pos >= keyLength) pos = 0;
    }

    std::uint32_t L = 0, R = 0;
    for (int i = 0; i < 18; i += 2) {
        Encipher(FKey, L, R);
        FKey.P[i] = L;
        FKey.P[i + 1] = R;
    }
    for (auto& box : FKey.S) {
        for (int j = 0; j < 256; j += 2) {
            Encipher(FKey, L, R);
            box[j] = L;
            box[j + 1] = R;
        }
    }
}

void TBlowfish_cipher::Execute(int Action, void* Buffer, std::int32_t BufferLength) const {
    // Any other action, like a length of zero or less, leaves every byte as it is.
    if (BufferLength <= 0 || (Action != blf_encode && Action != blf_decode)) return;
    auto* p = static_cast<std::uint8_t*>(Buffer);
    const bool encode = Action == blf_encode;
    if (FIntEndian == big_endian) {
        if (encode)
            TransformBuffer<true, big_endian>(FKey, p, BufferLength);
        else
            TransformBuffer<false, big_endian>(FKey, p, BufferLength);
    } else {
        if (encode)
            TransformBuffer<true, little_endian>(FKey, p, BufferLength);
        else
            TransformBuffer<false, little_endian>(FKey, p, BufferLength);
    }
}

TBlowfish_cipher& SharedCipher() {
    // Built on first use; the language makes that initialisation thread-safe.
    static TBlowfish_cipher cipher;
    return cipher;
}
