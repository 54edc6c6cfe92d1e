#pragma once
// The system's own sources of the settings dialog and `brantovel-cli
// settings`: the serial ports present (EnumComPorts), the presence of a port
// that is not listed (IsComPort) and the administrator check (IsAdmin).
#include "settings/ArchOptions_model.h"

// `given` with every empty member filled with the system's own.
TOptionsSources SystemOptionsSources(TOptionsSources given = {});
