/*
 * Builds request frames byte by byte: STX, then the code and the data length as two little-endian
 * bytes each, then the data. The frame ends either with ETX alone or with a four-byte Adler-32
 * before ETX.
 */
#include "link_frame_bytes.h"

#include "link/link_frame.h"

namespace {
FrameBytes Header(std::uint16_t code, const FrameBytes& data) {
    FrameBytes f;
    f.reserve(5 + data.size() + 3); // header, data and the longest trailer
    for (const std::uint8_t b :
         {kStx, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8),
          static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(data.size() >> 8)})
        f.push_back(b);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}
} // namespace

FrameBytes PlainFrame(std::uint16_t code, const FrameBytes& data) {
    FrameBytes f = Header(code, data);
    f.push_back(kEtx);
    return f;
}

FrameBytes ChecksummedFrame(std::uint16_t code, const FrameBytes& data) {
    FrameBytes f = Header(code, data);
    // The sum skips STX. With code 1 and no data it covers 01 00 00 00 and is appended low byte
    // first, which makes the frame ten bytes long.
    const std::uint32_t sum = Adler32(f.data() + 1, f.size() - 1);
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    f.push_back(kEtx);
    return f;
}
