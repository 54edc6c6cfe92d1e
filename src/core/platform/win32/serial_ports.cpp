// COM ports by their DOS device names.
#include "platform/serial_ports.h"

#include "win32_error.h"

#include <windows.h>

namespace {
// Whether Windows knows the DOS device name (COM7 and the like).
bool IsDosDevice(const std::string& name) {
    wchar_t target[512];
    return ::QueryDosDeviceW(Widen(name).c_str(), target, 512) != 0;
}
} // namespace

std::vector<std::string> ListSerialDevicePaths() {
    std::vector<std::string> names;
    for (int n = 1; n <= 256; ++n) {
        std::string name = "COM" + std::to_string(n);
        if (IsDosDevice(name)) names.push_back(std::move(name));
    }
    return names;
}

bool IsTtyDevicePath(const std::string&) {
    // On Windows the COM list is the whole truth: a port is present when its
    // DOS device name is known, and such a name is in the list.
    return false;
}
