#include "link/link_frame.h"

#include "common/le_bytes.h"

#include <cstring>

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
    return count >= overhead && count - overhead == FrameLen(frame);
}
