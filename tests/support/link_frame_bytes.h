#pragma once
// Request frames as the printer puts them on the wire, for tests.
#include <cstdint>
#include <vector>

using FrameBytes = std::vector<std::uint8_t>;

// 02 | code | len | data | 03
FrameBytes PlainFrame(std::uint16_t code, const FrameBytes& data = {});
// 02 | code | len | data | Adler-32 of code, len and data | 03
FrameBytes ChecksummedFrame(std::uint16_t code, const FrameBytes& data = {});
