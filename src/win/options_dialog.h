#pragma once
// "Ustawienia": the printer's port, the least free space and the autostart,
// over the settings dialog's model (TArchOptionsModel).
#include <windows.h>

class TQor_Params;

// Shows the dialog modally; true when the user accepted with "Ok" and the
// settings were saved. A save that fails is shown in the standard error box
// and gives false.
bool ShowOptionsEditor(HWND owner, TQor_Params& aParams);
