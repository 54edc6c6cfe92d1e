#pragma once
// The serial devices the system knows.
#include <string>
#include <vector>

// Paths (/dev/NAME) of the serial devices with hardware behind them, unsorted.
std::vector<std::string> ListSerialDevicePaths();

// Whether `path` (symlinks followed) is an existing terminal device, such as
// a serial adapter or a pseudo-terminal.
bool IsTtyDevicePath(const std::string& path);
