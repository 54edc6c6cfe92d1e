#pragma once
// The frame envelope of the printer link.
//
//   Stx 0x02 | Cmd u16 | Len u16 | Data[Len] | Checksum u32 (checksummed frames) | Etx 0x03
//
// All multi-byte fields are little-endian. A frame is at most 538 bytes. The
// command code alone tells a plain frame (6 bytes of overhead) from a
// checksummed one (10 bytes). A reply carries the request's code with bit 15 set.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kFrameSize = 538;     // the largest frame on the wire
inline constexpr std::size_t kFrameDataSize = 528; // data room of the fixed record
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint16_t kRepeatRequest = 0x7FFF;
inline constexpr std::uint16_t kReplyBit = 0x8000;

// Status bytes shared by the command set.
namespace Status {
inline constexpr std::uint8_t Done = 0xAA;
inline constexpr std::uint8_t Working = 0x00;
inline constexpr std::uint8_t BadChecksum = 0xFE;
inline constexpr std::uint8_t Refused = 0xFF;
inline constexpr std::uint8_t Failed = 0x99;
inline constexpr std::uint8_t NoSpace = 0xF0;
inline constexpr std::uint8_t UnknownCommand = 0x55;
} // namespace Status

// The frame as a fixed record. Only the used bytes go on the wire, where the
// checksum and Etx follow the data directly; the fixed-record Checksum and Etx
// are where a reset receive buffer keeps its markers.
#pragma pack(push, 1)
struct TLinkFrame {
    std::uint8_t Stx;
    std::uint16_t Cmd;
    std::uint16_t Len;
    std::uint8_t Data[kFrameDataSize];
    std::uint32_t Checksum;
    std::uint8_t Etx;

    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(this); }
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
};
#pragma pack(pop)
static_assert(sizeof(TLinkFrame) == kFrameSize);
static_assert(offsetof(TLinkFrame, Data) == 5 && offsetof(TLinkFrame, Checksum) == 533 &&
              offsetof(TLinkFrame, Etx) == 537);

// The frame being received.
struct TRxBuffer {
    std::uint16_t Count = 0;          // bytes of the current frame received so far
    std::uint8_t* WritePos = nullptr; // where the next bytes go
    std::uint32_t Overflow = 0;       // 1 when a notification would have passed 538 bytes
    TLinkFrame Frame{};
};

// 6 for the plain request codes (1, 6, 9, 10, 18, 165, 166, 0x7FFF), 10 for every other code.
std::size_t FrameOverhead(std::uint16_t code);

// Adler-32 (RFC 1950), both sums reduced after every byte; an empty range gives 1.
std::uint32_t Adler32(const std::uint8_t* bytes, std::size_t count);

// Empties the buffer: zero Count, WritePos at the frame start, zero Overflow,
// all 538 bytes zero, then Stx 0x02, the fixed-record Checksum 0xFFFFFFFF and Etx 0x03.
void ResetBuffer(TRxBuffer& buffer);

// Whether `count` received bytes form a whole frame: at least the overhead of
// the received code, and exactly Len data bytes beyond it.
bool IsFrameComplete(const TLinkFrame& frame, std::size_t count);

// Wire offsets of a checksummed frame's checksum and end byte.
inline std::size_t ChecksumOffset(std::uint16_t len) {
    return 5u + len;
}

// Little-endian field access in a frame regardless of the host's byte order.
std::uint16_t FrameCmd(const TLinkFrame& f);
std::uint16_t FrameLen(const TLinkFrame& f);
void SetFrameHeader(TLinkFrame& f, std::uint16_t cmd, std::uint16_t len);

// ---- Building and checking the frames of the command set

// The wire length of a reply that carries its status alone.
inline constexpr std::size_t kStatusReplySize = 7;

// The start of every reply: Stx, Cmd = code | 0x8000, Len 1, Data[0] = status, Etx.
void PrepareReply(TLinkFrame& reply, std::uint16_t code, std::uint8_t status);
// Adler-32 over wire bytes 1 .. 4 + Len against the value after the data.
bool VerifyChecksum(const TLinkFrame& request);
// The same for a command of fixed data length: a request of another length fails.
bool VerifyChecksum(const TLinkFrame& request, std::uint16_t fixedLen);
// Decodes all Len data bytes in place with the shared cipher.
void DecodeData(TLinkFrame& request);
// Finishes a long reply whose status and data are in place: Len = len,
// Data[1 .. len-1] encoded, checksum, Etx. Returns the wire length (len + 10).
std::size_t FinishLongReply(TLinkFrame& reply, std::uint16_t len);
// The text block of a request (commands 4 and 20): its data up to the first
// NUL, at most Len bytes.
std::size_t TextBlockLength(const TLinkFrame& request);
