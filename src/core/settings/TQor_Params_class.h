#pragma once
// The one settings object of the program: the user's settings and the state of
// the printer's current disk that must survive a restart, plus the options of
// another program that shares the stored settings (kept, never used here).
//
// Memory is the working copy; the stored settings change only by WriteParams.
// Every read, assignment and WriteParams from any thread is made under
// `SettingsLock` (lock order: link lock, then settings lock, then SHA-1 lock).
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Where the settings live and what the defaults are derived from.
// The free space the archive keeps by default, in units of 1,000,000 bytes.
inline constexpr std::int32_t kDefaultFreeDiskSpace = 10;

// Where the settings are stored: a hive file, or the system's own registry.
enum class TSettingsStoreKind { HiveFile, SystemRegistry };
// Where the autostart value is kept: the user's XDG autostart folder, or the
// system's Run key.
enum class TAutostartKind { DesktopEntryFolder, RunKey };

struct TSettingsEnv {
    std::filesystem::path RegistryFile;      // the hive file (Store == HiveFile)
    std::filesystem::path ProgramFile;       // full path of the running program
    std::filesystem::path AutostartDir;      // the XDG autostart folder (Autostart == DesktopEntryFolder)
    std::filesystem::path DefaultArchiveDir; // archive folder when none is stored
    TSettingsStoreKind Store = TSettingsStoreKind::HiveFile;
    TAutostartKind Autostart = TAutostartKind::DesktopEntryFolder;
};

// The environment of this process, the one place where the platform picks the
// stores: --registry FILE (when given), else $BRANTOVEL_REGISTRY, else where
// the system has a registry its own key, else
// $XDG_CONFIG_HOME/brantovel/registry.reg; the Run key where the system has a
// registry, else $XDG_CONFIG_HOME/autostart.
TSettingsEnv DefaultSettingsEnv(const std::filesystem::path& registryOverride = {});

class TQor_Params {
  public:
    // Builds the object and reads the stored settings once (ReadParams).
    explicit TQor_Params(TSettingsEnv env);
    TQor_Params(const TQor_Params&) = delete;
    TQor_Params& operator=(const TQor_Params&) = delete;

    // Fills every field except fComError from the store, defaults where nothing is stored.
    void ReadParams();
    // Persists every stored setting; with aIsAdmin it also writes or deletes the
    // autostart entry. Throws on failure (nothing is written then).
    void WriteParams(bool aIsAdmin = false);

    // Sets every field to its default (what an empty store yields).
    void SetDefaults();

    // Gives a text setting a value for this run only (the command line's --port
    // and --archive): the field holds `value`, while every save keeps the value
    // the store had. ReadParams ends every such override.
    void OverrideForRun(std::string TQor_Params::*field, std::string value);
    // The text a save writes for `field`: its stored value while it is
    // overridden for the run, else the field itself.
    const std::string& PersistedText(std::string TQor_Params::*field) const;

    const TSettingsEnv& Env() const { return env_; }

    // Creates the archive folder (with its parents) when it is the default one
    // and missing: the user's data folder is made on first use, while a folder
    // the user chose must exist. Returns whether the archive folder exists.
    bool EnsureDefaultArchiveFolder();

    // The settings lock. Recursive so that a holder may call WriteParams.
    mutable std::recursive_mutex SettingsLock;

    // Fields, named as the stored settings' properties describe them. Their
    // defaults live in the table of stored values (TQor_Params_store.cpp).
    std::string FArchiveDir;           // ArchiveDirectory, ends with kFolderSeparator
    std::int32_t FFreeDiskSpace{};     // FreeDiskSpace, units of 1,000,000 bytes
    std::int32_t FReportType{};        // ReportType (other program)
    bool FRepNewPage{};                // ReportNewPage (other program)
    std::string FRepMonth;             // ReportMonth (other program)
    std::string FRepFrom;              // ReportFrom "dd-mm-yyyy" (other program)
    std::string FRepDisk;              // ReportDiskNo (other program)
    std::string FSearchCashReg;        // SearchCashReg (other program)
    std::string FSearchTo;             // SearchTo (other program)
    std::string FRepCashReg;           // ReportCashReg (other program)
    std::string FRepTo;                // ReportTo (other program)
    bool FSearchNewPage{};             // SearchNewPage (other program)
    std::int32_t FReportMode{};        // ReportMode (other program)
    std::string FSearchFrom;           // SearchFrom (other program)
    std::string FSearchDisk;           // SearchDiskNo (other program)
    std::string FSearchPTU;            // SearchPTU (other program)
    std::string FSearchStPTU;          // SearchStPTU (other program)
    std::int32_t FSearchBy{};          // SearchBy (other program)
    std::string FSearchStock;          // SearchStock (other program)
    bool FSearchByCashName{};          // SearchByCashName (other program)
    bool FSearchPar{};                 // SearchShowParagon (other program)
    std::string fCurrentCashRegister;  // CurrentCashRegister
    std::string fCurrentDiskDir;       // CurrentDiskDirectory, ends with '/'; empty when none
    std::int32_t fCurrentDiskNumber{}; // CurrentDiskNumber; -1 when none
    std::string fComPort;              // ComPort, a device path such as /dev/ttyUSB0
    std::string fCurrentReportFile;    // CurrentReportFile; empty when none
    bool fReportSendMode{};            // PartReportSendMode
    std::string fComError;             // ComPortError, never stored
    std::string FReportsDir;           // ReportsDirectory (other program)
    bool fAutoStart{};                 // Autostart

  private:
    TSettingsEnv env_;
    // Overridden fields and the values the store keeps for them.
    std::vector<std::pair<std::string TQor_Params::*, std::string>> runOverrides_;
};

// "dd-mm-yyyy" of the first and last day of the month of the given date.
std::string FirstDayOfMonthText(int year, int month);
std::string LastDayOfMonthText(int year, int month);
