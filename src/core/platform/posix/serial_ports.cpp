// Serial devices from sysfs.
#include "platform/serial_ports.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {
// A serial-core port whose type reads 0 has no UART behind it (the legacy
// ttyS slots a PC always shows).
bool HasNoUart(const fs::path& classEntry) {
    std::ifstream type(classEntry / "type");
    int value = -1;
    return type >> value && value == 0;
}
} // namespace

std::vector<std::string> ListSerialDevicePaths() {
    std::vector<std::string> paths;
    std::error_code ec;
    for (fs::directory_iterator it("/sys/class/tty", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (!fs::exists(it->path() / "device", ec2)) continue; // virtual terminals, pty masters
        if (HasNoUart(it->path())) continue;
        paths.push_back("/dev/" + it->path().filename().string());
    }
    return paths;
}

bool IsTtyDevicePath(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    unsigned maj = major(st.st_rdev), min = minor(st.st_rdev);
    if (maj >= 136 && maj <= 143) return true; // pseudo-terminal slaves have no sysfs entry
    std::error_code ec;
    fs::path subsystem = fs::read_symlink(
        "/sys/dev/char/" + std::to_string(maj) + ":" + std::to_string(min) + "/subsystem", ec);
    return !ec && subsystem.filename() == "tty";
}
