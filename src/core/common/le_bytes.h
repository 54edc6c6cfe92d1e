#pragma once
// Little-endian access to byte buffers: every multi-byte field on the link and
// in key files is stored least significant byte first.
#include "common/TQor_Date.h"

#include <cstdint>
#include <cstring>

inline std::uint16_t GetU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline TQor_Date GetDate(const std::uint8_t* p) {
    return TQor_Date{GetU16(p), p[2], p[3]};
}
inline void PutDate(std::uint8_t* p, const TQor_Date& d) {
    PutU16(p, d.Year);
    p[2] = d.Month;
    p[3] = d.Day;
}
