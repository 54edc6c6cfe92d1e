/*
 * Builds SimError's message from the step, expected and received texts, and renders bytes as hex
 * for them.
 */
#include "sim_error.h"

#include <cstdio>

SimError::SimError(std::string step, std::string expected, std::string received)
    : std::runtime_error("step \"" + step + "\": expected " + expected + ", received " + received),
      step_(std::move(step)), expected_(std::move(expected)), received_(std::move(received)) {}

// {0x0A, 0xFF} gives "0A FF"; an empty span gives "nothing".
std::string HexBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return "nothing";
    std::string out;
    out.reserve(bytes.size() * 3);
    char hex[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Four bytes hold a space, two digits and the NUL.
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
        out += hex;
    }
    return out;
}
