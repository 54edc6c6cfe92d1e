// The serial layer's error class and the speed table.
#include "link/TCustomComPort.h"

namespace {
// Builds the exception text from the code's text, and adds the port only for an OS failure. For
// example, code 1 with osCode 2 on COM3 gives "COM Port Error: Unable to open com port on COM3".
std::string ComPortMessage(int code, int osCode, const std::string& portName) {
    std::string text = "COM Port Error: " + EComPort::CodeText(code);
    // Only a failure the operating system reported names the port.
    if (osCode != -1) text += " on " + portName;
    return text;
}
} // namespace

// FWinCode keeps osCode as given, so -1 marks an error with no OS code, as in code 14 when a
// setting is changed while the port is open.
EComPort::EComPort(int code, int osCode, const std::string& portName)
    : std::runtime_error(ComPortMessage(code, osCode, portName)), FCode(code), FWinCode(osCode) {}

// Codes without a case, such as 4, fall to the default and give "Unknown Error #4".
std::string EComPort::CodeText(int code) {
    switch (code) {
    case 1:
        return "Unable to open com port";
    case 2:
        return "WriteFile function failed";
    case 3:
        return "ReadFile function failed";
    case 5:
        return "PurgeComm function failed";
    case 8:
        return "SetCommTimeouts failed";
    case 9:
        return "SetupComm function failed";
    case 10:
        return "ClearCommError function failed";
    case 14:
        return "Cannot set property while connected";
    default:
        return "Unknown Error #" + std::to_string(code);
    }
}

// Each named speed returns the rate in its name. brCustom returns customBaudRate unchanged, so
// (brCustom, 31250) gives 31250.
int BaudRateValue(TBaudRate rate, int customBaudRate) {
    switch (rate) {
    case TBaudRate::brCustom:
        return customBaudRate;
    case TBaudRate::br110:
        return 110;
    case TBaudRate::br300:
        return 300;
    case TBaudRate::br600:
        return 600;
    case TBaudRate::br1200:
        return 1200;
    case TBaudRate::br2400:
        return 2400;
    case TBaudRate::br4800:
        return 4800;
    case TBaudRate::br9600:
        return 9600;
    case TBaudRate::br14400:
        return 14400;
    case TBaudRate::br19200:
        return 19200;
    case TBaudRate::br38400:
        return 38400;
    case TBaudRate::br56000:
        return 56000;
    case TBaudRate::br57600:
        return 57600;
    case TBaudRate::br115200:
        return 115200;
    case TBaudRate::br128000:
        return 128000;
    case TBaudRate::br256000:
        return 256000;
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it falls
    // back to the custom rate.
    return customBaudRate;
}
