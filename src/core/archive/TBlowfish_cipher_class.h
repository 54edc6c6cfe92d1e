#pragma once
// The link's block cipher: Blowfish (64-bit blocks, 16 rounds) applied to a
// buffer in place, block by block, without chaining. A final partial block is
// padded with spaces, transformed, and only its own bytes are written back.
#include <cstdint>
#include <string_view>

enum TBlowfish_action : std::uint8_t { blf_encode = 0, blf_decode = 1 };
// How four bytes are read as one word: big_endian (the default and the link's
// order) takes byte 0 as bits 0-7; little_endian takes byte 0 as bits 24-31.
enum TIntEndian : std::uint8_t { little_endian = 0, big_endian = 1 };

struct TBlowfish_key {
    std::uint32_t P[18];
    std::uint32_t S[4][256];
};

class TBlowfish_cipher {
  public:
    static constexpr std::string_view kBuiltInKey = "KovaltrixNemo_pq";

    TBlowfish_cipher();                              // the built-in key
    explicit TBlowfish_cipher(std::string_view Key); // an 8-bit key
    virtual ~TBlowfish_cipher() = default;

    void SetKey(std::string_view Key);
    void Execute(int Action, void* Buffer, std::int32_t BufferLength) const;

    TIntEndian IntEndian() const { return FIntEndian; }
    void SetIntEndian(TIntEndian value) { FIntEndian = value; } // does not recompute the schedule

  private:
    TBlowfish_key FKey;
    TIntEndian FIntEndian = big_endian;
};

// The process-wide cipher with the built-in key; Execute may run on it from
// several threads at once.
TBlowfish_cipher& SharedCipher();
