/*
 * Builds and checks frames of the printer link: it reads and writes the little-endian header,
 * picks each code's overhead, resets the receive buffer, and verifies or seals checksummed frames.
 * A checksummed frame's Adler-32 covers Cmd, Len and the data, and its data is decoded or encoded
 * in place with the shared cipher. FinishLongReply must run after status and data are in place,
 * since it encodes and checksums what it finds.
 */
#include "link/link_frame.h"

#include "archive/TBlowfish_cipher_class.h"
#include "common/le_bytes.h"

#include <algorithm>
#include <cstring>

// The listed codes carry Stx, Cmd, Len and Etx (6 bytes); every other code adds the 4-byte
// checksum (10).
std::size_t FrameOverhead(std::uint16_t code) {
    switch (code) {
    case 1:
    case 6:
    case 9:
    case 10:
    case 18:
    case 165:
    case 166:
    case kRepeatRequest:
        return 6;
    default:
        return 10;
    }
}

// Reducing after every byte keeps a and b below 65521, so b << 16 cannot overflow; for the single
// byte 0x01, a = 2, b = 2, giving 0x00020002.
std::uint32_t Adler32(const std::uint8_t* bytes, std::size_t count) {
    constexpr std::uint32_t kMod = 65521;
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < count; ++i) {
        a = (a + bytes[i]) % kMod;
        b = (b + a) % kMod;
    }
    return (b << 16) | a;
}

void ResetBuffer(TRxBuffer& buffer) {
    buffer.Count = 0;
    buffer.WritePos = buffer.Frame.Bytes();
    buffer.Overflow = 0;
    std::memset(buffer.Frame.Bytes(), 0, kFrameSize);
    buffer.Frame.Stx = kStx;
    PutU32(buffer.Frame.Bytes() + offsetof(TLinkFrame, Checksum), 0xFFFFFFFFu);
    buffer.Frame.Etx = kEtx;
}

std::uint16_t FrameCmd(const TLinkFrame& f) {
    return GetU16(f.Bytes() + 1);
}
std::uint16_t FrameLen(const TLinkFrame& f) {
    return GetU16(f.Bytes() + 3);
}

void SetFrameHeader(TLinkFrame& f, std::uint16_t cmd, std::uint16_t len) {
    f.Stx = kStx;
    PutU16(f.Bytes() + 1, cmd);
    PutU16(f.Bytes() + 3, len);
}

bool IsFrameComplete(const TLinkFrame& frame, std::size_t count) {
    std::size_t overhead = FrameOverhead(FrameCmd(frame));
    // Testing count >= overhead first keeps the unsigned subtraction from wrapping; for example,
    // code 1 with Len 3 is complete at exactly 9 bytes.
    return count >= overhead && count - overhead == FrameLen(frame);
}

void PrepareReply(TLinkFrame& reply, std::uint16_t code, std::uint8_t status) {
    SetFrameHeader(reply, static_cast<std::uint16_t>(code | kReplyBit), 1);
    reply.Data[0] = status;
    reply.Data[1] = kEtx;
}

bool VerifyChecksum(const TLinkFrame& request) {
    const std::uint16_t len = FrameLen(request);
    // The checksum must lie inside the fixed record (Data + Checksum fields).
    if (len > kFrameDataSize) return false;
    // The sum starts after Stx and covers Cmd, Len and the data (len + 4 bytes); with len at most
    // 528 the checksum offset stays at or below 533.
    return Adler32(request.Bytes() + 1, len + 4u) == GetU32(request.Bytes() + ChecksumOffset(len));
}

bool VerifyChecksum(const TLinkFrame& request, std::uint16_t fixedLen) {
    // A request of another length is refused whatever its content.
    return FrameLen(request) == fixedLen && VerifyChecksum(request);
}

void DecodeData(TLinkFrame& request) {
    const std::size_t len = std::min<std::size_t>(FrameLen(request), kFrameDataSize);
    SharedCipher().Execute(blf_decode, request.Data, static_cast<std::int32_t>(len));
}

std::size_t FinishLongReply(TLinkFrame& reply, std::uint16_t len) {
    len = std::min<std::uint16_t>(len, kFrameDataSize);
    SetFrameHeader(reply, FrameCmd(reply), len);
    // Data[0], the status, stays plain; the returned length is the 5 header bytes, len data bytes,
    // 4 checksum bytes and Etx.
    if (len > 1) SharedCipher().Execute(blf_encode, reply.Data + 1, len - 1);
    PutU32(reply.Bytes() + ChecksumOffset(len), Adler32(reply.Bytes() + 1, len + 4u));
    reply.Bytes()[ChecksumOffset(len) + 4] = kEtx;
    return len + 10u;
}

std::size_t TextBlockLength(const TLinkFrame& request) {
    const std::size_t len = std::min<std::size_t>(FrameLen(request), kFrameDataSize);
    const void* nul = std::memchr(request.Data, 0, len);
    // Without a NUL the whole clamped Len counts as text.
    return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - request.Data) : len;
}
