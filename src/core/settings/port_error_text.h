#pragma once
// The texts ComPortError holds when the configured port cannot be used.
#include <string>
#include <string_view>

// Appended to the port name when the port is not there at all.
inline constexpr std::string_view kPortMissingSuffix = " nie istnieje.";
// Appended to the port name when the port cannot be opened.
inline constexpr std::string_view kPortUnavailableSuffix =
    " nie istnieje lub jest używany przez inny program.";

inline std::string PortMissingError(std::string_view port) {
    return std::string(port) + std::string(kPortMissingSuffix);
}
inline std::string PortUnavailableError(std::string_view port) {
    return std::string(port) + std::string(kPortUnavailableSuffix);
}
