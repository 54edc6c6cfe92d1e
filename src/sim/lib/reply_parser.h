#pragma once
// The archiver's replies as the printer reads them. Three shapes exist: the
// short reply (7 bytes, Len 1, status only), the long reply (Len + 10 bytes,
// status, data encoded from Data[1] on, Adler-32 of the encoded wire bytes
// 1 to 4 + Len, Etx) and the 8-byte reply to command 165 (Len 1, status, the
// speed index echoed).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Reply {
    std::uint16_t Code = 0; // the code with bit 15 set, as received
    std::uint16_t Len = 0;
    std::uint8_t Status = 0;
    std::vector<std::uint8_t> Data; // Data[0] the status, the rest decoded
    std::vector<std::uint8_t> Wire; // the bytes as received

    bool IsLong() const { return Wire.size() == Len + 10u && Len > 1; }
};

// The whole reply's wire length, known from its first five bytes.
std::size_t ReplyWireLength(std::span<const std::uint8_t> header);

// Checks the envelope against the expected code (the request's code, or the
// polled command's code for a repeat request), the shape and, for a long
// reply, the checksum; decodes the data. A fault throws SimError naming `step`.
Reply ParseReply(std::span<const std::uint8_t> wire, std::uint16_t expectedCode, const std::string& step);
