// The list of serial ports present and the presence check.
#include "link/TComPort.h"

#include "platform/serial_ports.h"

#include <algorithm>
#include <cctype>

namespace {
struct SplitName {
    std::string stem;   // the name without its trailing digits
    std::string digits; // the trailing digits, without leading zeros
};

SplitName Split(const std::string& name) {
    size_t end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    std::string digits = name.substr(end);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    return {name.substr(0, end), digits};
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}
} // namespace

bool ComPortNameLess(const std::string& a, const std::string& b) {
    SplitName x = Split(a), y = Split(b);
    if (x.stem != y.stem) return x.stem < y.stem;
    // Numbers of any length compare by length first, then digit by digit.
    if (x.digits.size() != y.digits.size()) return x.digits.size() < y.digits.size();
    if (x.digits != y.digits) return x.digits < y.digits;
    return a < b; // same value written differently (ttyS01, ttyS1): any fixed order
}

bool EnumComPorts(std::vector<std::string>& list) {
    list = ListSerialDevicePaths();
    std::sort(list.begin(), list.end(), ComPortNameLess);
    return !list.empty();
}

std::string FindComPort(const std::vector<std::string>& ports, const std::string& aPort) {
    if (IsBlank(aPort)) return {};
    // The name as typed first: two entries may differ only in letter case.
    for (const auto& p : ports)
        if (p == aPort) return p;
    for (const auto& p : ports)
        if (EqualNoCase(p, aPort)) return p;
    return {};
}

bool IsComPort(const std::string& aPort) {
    if (IsBlank(aPort)) return false;
    std::vector<std::string> ports;
    EnumComPorts(ports);
    if (!FindComPort(ports, aPort).empty()) return true;
    // Virtual ports (ptys and links to them) are present when the device is.
    return IsTtyDevicePath(aPort);
}

std::string ComPortDevicePath(const std::string& aPort) {
    std::vector<std::string> ports;
    EnumComPorts(ports);
    std::string listed = FindComPort(ports, aPort);
    return listed.empty() ? aPort : listed;
}
