#pragma once
// Where the autostart value of this program lives: the user's XDG autostart
// folder (autostart_entry.h) or the system's Run key (run_key_autostart.h).
// Which one a process uses is decided once, by DefaultSettingsEnv, and built by
// MakeAutostartStore. Value names compare without regard to letter case.
#include "settings/TQor_Params_class.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The autostart value of this program.
inline constexpr std::string_view kAutostartValueName = "OBEL Zaltro 57DU";

class TAutostartStore {
  public:
    virtual ~TAutostartStore() = default;

    // Whether the store may be opened with full access. Changes nothing the
    // user sees.
    virtual bool OpenWritable() const = 0;
    // Whether this process may change the autostart value (IsAdmin).
    virtual bool MayChange() const = 0;

    // The names of the values.
    virtual std::vector<std::string> ValueNames() const = 0;
    // The program path that the value named `name` starts, when there is one.
    virtual std::optional<std::string> ReadValue(std::string_view name) const = 0;
    // Sets the value named `name` to start the program `data`. Throws
    // ERegistryException on failure.
    virtual void WriteValue(std::string_view name, std::string_view data) const = 0;
    // Deletes the value named `name`; returns whether there was one. Throws
    // ERegistryException on failure.
    virtual bool DeleteValue(std::string_view name) const = 0;
};

// The autostart store that `env` names.
std::unique_ptr<TAutostartStore> MakeAutostartStore(const TSettingsEnv& env);

// Whether this process may change the autostart entry: the user's autostart
// folder is writable, or it may be created; with the system's Run key, whether
// the process's token holds the Administrators group enabled.
bool IsAdmin(const TSettingsEnv& env);
