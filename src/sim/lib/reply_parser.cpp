/*
 * Reads the archiver's replies. ReplyWireLength tells Receive how many bytes to wait for.
 * ParseReply checks the envelope, shape and checksum, then decodes long-reply data with the shared
 * cipher.
 */
#include "reply_parser.h"

#include "archive/TBlowfish_cipher_class.h"
#include "common/le_bytes.h"
#include "link/link_frame.h"
#include "request_builder.h"
#include "sim_error.h"

#include <algorithm>

namespace {
constexpr std::uint16_t kSpeedReply = Cmd::SelectBaudRate | kReplyBit;
}

// Len 0 or 1 gives 7 and Len 17 gives 27; the result is capped at kFrameSize. The speed reply is 8
// bytes whatever its Len says.
std::size_t ReplyWireLength(std::span<const std::uint8_t> header) {
    const std::uint16_t code = GetU16(&header[1]);
    const std::uint16_t len = GetU16(&header[3]);
    if (code == kSpeedReply) return 8;
    if (len <= 1) return 7;
    return std::min<std::size_t>(len + 10u, kFrameSize);
}

// Every failure message carries the whole reply in hex.
Reply ParseReply(std::span<const std::uint8_t> wire, std::uint16_t expectedCode, const std::string& step) {
    const std::string got = HexBytes(wire);
    auto fail = [&](const std::string& expected) -> SimError { return SimError(step, expected, got); };
    if (wire.size() < 7) throw fail("a reply of at least 7 bytes");
    Reply r;
    r.Wire.assign(wire.begin(), wire.end());
    r.Code = GetU16(&wire[1]);
    r.Len = GetU16(&wire[3]);
    const std::uint16_t code = static_cast<std::uint16_t>(expectedCode | kReplyBit);
    if (wire[0] != kStx) throw fail("Stx 02");
    if (r.Code != code)
        throw fail("reply code " +
                   HexBytes(std::vector<std::uint8_t>{std::uint8_t(code), std::uint8_t(code >> 8)}));
    if (wire.back() != kEtx) throw fail("Etx 03 as the last byte");
    r.Status = wire[5];
    if (code == kSpeedReply) {
        if (r.Len != 1 || wire.size() != 8) throw fail("the 8-byte speed reply with Len 1");
        r.Data = {wire[5], wire[6]};
        return r;
    }
    if (r.Len == 1) {
        if (wire.size() != 7) throw fail("a 7-byte short reply");
        r.Data = {wire[5]};
        return r;
    }
    // Len 17 needs 27 bytes: a status byte, then 16 encoded bytes, which is two 8-byte blocks.
    if (r.Len < 2 || wire.size() != r.Len + 10u) throw fail("a long reply of Len + 10 bytes");
    if ((r.Len - 1) % 8 != 0) throw fail("encoded reply data in whole 8-byte blocks");
    // The checksum sits right after the data and covers the code, Len and encoded data as they
    // were received.
    const std::uint32_t sum = GetU32(&wire[5 + r.Len]);
    const std::uint32_t want = Adler32(&wire[1], r.Len + 4u);
    if (sum != want) {
        std::uint8_t w[4];
        PutU32(w, want);
        throw fail("checksum " + HexBytes(w));
    }
    r.Data.assign(wire.begin() + 5, wire.begin() + 5 + r.Len);
    // Decoded in place after the checksum passes, skipping Data[0], the status byte.
    SharedCipher().Execute(blf_decode, r.Data.data() + 1, r.Len - 1);
    return r;
}
