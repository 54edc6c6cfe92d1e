#pragma once
// What the settings dialog shows and does, without its window: the tray's
// dialog and `brantovel-cli settings` both drive this model.
#include "settings/TQor_Params_class.h"
#include "settings/port_error_text.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The hint shown in red when no port is chosen and no port error is known,
// and always while the settings name no port at all.
inline constexpr std::string_view kChoosePortHint = "Wybierz port do komunikacji z ZALTRO-7E";

// Where the settings learn which ports there are and who may change the
// autostart entry. An empty member means: none (no port listed, no port
// present beyond the list, no administrator). The system's own sources come
// from the host layer (SystemOptionsSources), which sees the serial ports.
struct TOptionsSources {
    // The ports present, in the order the list shows them (EnumComPorts).
    std::function<std::vector<std::string>()> ListPorts;
    // Whether a port that is not listed is present all the same (IsComPort: a
    // pty or a link to one has no hardware behind it and is never listed).
    std::function<bool(const std::string&)> IsPortPresent;
    // Whether this user may change the autostart entry (IsAdmin).
    std::function<bool(const TSettingsEnv&)> IsAdmin;
};

class TArchOptionsModel {
  public:
    // Reads the settings once, under the settings lock, as the dialog does
    // when it opens: the archive folder, the ports to offer with the entry
    // equal to ComPort selected (letter case ignored), the free space, the
    // autostart state (changeable only by an administrator) and the red hint:
    // the last port error, or the choice hint when there is none or no port is
    // named (an error about an empty name would only puzzle).
    //
    // The ports offered are those listed, and the configured port too when it
    // is not listed but present (a virtual port): "Ok" would clear it otherwise.
    TArchOptionsModel(TQor_Params& aParams, const TOptionsSources& aSources);
    // The same over a fixed list of ports and a known administrator state.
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

    // What ChoosePort made of a typed port name.
    enum class TPortChoice {
        Cleared, // the name was empty: no port
        Listed,  // an entry of the list
        Present, // not listed, but present (a virtual port): added to the list
        Absent,  // not present now (an adapter not plugged in yet): added all the same
    };
    // A port typed by name (the command line's --port): selected when listed,
    // else added to the list and selected, present or not; an empty name
    // selects none.
    TPortChoice ChoosePort(const std::string& name);
    // The port the settings name stays chosen, listed or not: a change of the
    // other values alone (the command line without --port) keeps it.
    TPortChoice KeepStoredPort() { return ChoosePort(fStoredPort); }

    // "Ok": assigns the values to the settings all at once and saves them with
    // WriteParams(IsAdmin()). A save that fails throws; the values assigned stay
    // in memory.
    void Accept();

  private:
    void ReadSettings(); // the constructors' common part
    // Adds `name` to the list when it is not listed but present.
    void OfferPresentPort(const std::string& name);

    TQor_Params& fParams;
    bool fIsAdmin;
    std::function<bool(const std::string&)> fIsPortPresent;
    std::string fStoredPort;
};

// The free space typed in the dialog: its decimal value, or kDefaultFreeDiskSpace when the text is
// no integer (empty, or too large for 32 bits).
std::int32_t FreeSpaceFromText(std::string_view text);
