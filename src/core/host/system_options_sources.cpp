/*
 * Fills each member of a TOptionsSources that the caller left empty with the system's own source,
 * and keeps the members the caller supplied as given.
 */
#include "host/system_options_sources.h"

#include "link/TComPort.h"
#include "settings/autostart_store.h"

TOptionsSources SystemOptionsSources(TOptionsSources given) {
    if (!given.ListPorts)
        given.ListPorts = [] {
            std::vector<std::string> ports;
            EnumComPorts(ports);
            return ports;
        };
    if (!given.IsPortPresent) given.IsPortPresent = [](const std::string& port) { return IsComPort(port); };
    if (!given.IsAdmin) given.IsAdmin = [](const TSettingsEnv& env) { return IsAdmin(env); };
    return given;
}
