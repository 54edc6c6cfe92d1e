#pragma once
// The line speeds of the link by speed index: command 165 chooses an index,
// command 166 and the tray's speed menu switch the port to its speed.
#include "link/TCustomComPort.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

inline constexpr TBaudRate kLinkSpeeds[] = {TBaudRate::br9600, TBaudRate::br19200, TBaudRate::br38400,
                                            TBaudRate::br57600, TBaudRate::br115200};
inline constexpr std::size_t kLinkSpeedCount = std::size(kLinkSpeeds);

inline constexpr bool IsLinkSpeedIndex(std::uint8_t index) {
    return index < kLinkSpeedCount;
}
