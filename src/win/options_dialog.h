#pragma once
// "Ustawienia": the printer's port, the least free space and the autostart,
// over the settings dialog's model (TArchOptionsModel).
#include <windows.h>

#include <string>
#include <vector>

class TQor_Params;

// Shows the dialog modally; true when the user accepted with "Ok" and the
// settings were saved. A save that fails is shown in the standard error box
// and gives false.
bool ShowOptionsEditor(HWND owner, TQor_Params& aParams);

// The ports the dialog offers: those the system lists, and the configured one
// when it is present without being listed (a virtual port), so that "Ok" does
// not clear it.
std::vector<std::string> OfferedPorts(TQor_Params& aParams);
