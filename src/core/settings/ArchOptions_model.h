#pragma once
// What the settings dialog shows and does, without its window: the tray's
// dialog and `brantovel-cli settings` both drive this model.
#include "settings/TQor_Params_class.h"
#include "settings/port_error_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The hint shown in red when no port is chosen and no port error is known,
// and always while the settings name no port at all.
inline constexpr std::string_view kChoosePortHint = "Wybierz port do komunikacji z ZALTRO-7E";

class TArchOptionsModel {
  public:
    // Reads the settings once, as the dialog does when it opens: the archive
    // folder, the port list (`aPorts`, as EnumComPorts gives it) with the entry
    // equal to ComPort selected (letter case ignored), the free space, the
    // autostart state (changeable only when `aIsAdmin`) and the red hint: the
    // last port error, or the choice hint when there is none or no port is
    // named (an error about an empty name would only puzzle).
    TArchOptionsModel(TQor_Params& aParams, bool aIsAdmin, std::vector<std::string> aPorts);

    // The controls' contents; the dialog edits them, "Ok" applies them.
    std::string ArchiveDir;         // edDir (read-only) and its hint
    std::vector<std::string> Ports; // cbxCom
    int SelectedPort = -1;          // index into Ports; -1 when none is selected
    std::string FreeSpaceText;      // edFreeSpace
    bool Autostart = false;         // cbxAutoRun
    bool AutostartEnabled = false;  // cbxAutoRun may be changed (the user is an administrator)
    std::string ErrorText;          // lbError, empty when a port is selected

    bool IsAdmin() const { return fIsAdmin; }

    // Selects the entry equal to `name` without regard to letter case; returns
    // whether there is one (no entry is selected otherwise).
    bool SelectPort(std::string_view name);

    // "Ok": assigns the values to the settings all at once and saves them with
    // WriteParams(IsAdmin()). A save that fails throws; the values assigned stay
    // in memory.
    void Accept();

  private:
    TQor_Params& fParams;
    bool fIsAdmin;
};

// The free space typed in the dialog: its decimal value, or kDefaultFreeDiskSpace when the text is
// no integer (empty, or too large for 32 bits).
std::int32_t FreeSpaceFromText(std::string_view text);
