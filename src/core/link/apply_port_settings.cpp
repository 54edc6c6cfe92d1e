/*
 * Reopens the serial port named in the settings at 9600 baud and records the outcome in the
 * settings: an empty error text on success, the port-unavailable message when any step throws.
 */
#include "link/apply_port_settings.h"

#include "link/TCustomComPort.h"
#include "settings/TQor_Params_class.h"
#include "settings/port_error_text.h"

#include <mutex>
#include <stdexcept>
#include <string>

bool ApplyPortSettings(TQor_Params& aParams, TCustomComPort& aPort) {
    std::string name;
    {
        std::lock_guard lock(aParams.SettingsLock);
        name = aParams.fComPort;
    }
    std::string error;
    // The settings lock is held only around the name copy and the error store, never while the
    // port is closed or opened.
    try {
        if (aPort.Connected()) aPort.Close();
        aPort.SetPort(name);
        aPort.SetBaudRate(TBaudRate::br9600);
        aPort.Open();
    } catch (const std::exception&) {
        error = PortUnavailableError(name);
    }
    {
        std::lock_guard lock(aParams.SettingsLock);
        aParams.fComError = error;
    }
    return aPort.Connected();
}
