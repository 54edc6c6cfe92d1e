#pragma once
// The autostart "Run" key of the settings store, kept as the user's XDG
// autostart folder: each value is a desktop entry file whose Name= is the
// value's name and whose Exec= runs the value's data, a program path (quoted by
// the Desktop Entry rules where needed). Names compare without regard to letter
// case, whatever the entry's file is called.
#include "settings/TQor_Params_class.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The autostart value of this program.
inline constexpr std::string_view kAutostartValueName = "OBEL Zaltro 57DU";
// The file this program gives its own entry when it creates one.
inline constexpr std::string_view kAutostartFileName = "obel-zaltro-57du.desktop";

// An empty folder names the system's own Run key, where the system has a
// registry: HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run.
class TAutostartFolder {
  public:
    explicit TAutostartFolder(std::filesystem::path folder);

    // Whether the key may be opened with full access: the folder exists and may
    // be written, or it may be created. Changes nothing.
    bool OpenWritable() const;

    // Name= of every desktop entry in the folder.
    std::vector<std::string> ValueNames() const;
    // The program path that Exec= of the entry named `name` runs (letter case
    // of the name ignored), when there is such an entry.
    std::optional<std::string> ReadValue(std::string_view name) const;
    // Writes the entry named `name` with `data` as its command, replacing an
    // entry of that name (atomically). Throws ERegistryException on failure.
    void WriteValue(std::string_view name, std::string_view data) const;
    // Deletes every entry named `name`; returns whether there was one. Throws
    // ERegistryException when an entry cannot be removed.
    bool DeleteValue(std::string_view name) const;

  private:
    struct Entry {
        std::filesystem::path File;
        std::string Name;
        std::string Exec;
    };
    std::vector<Entry> Entries() const;

    std::filesystem::path folder_;
};

// Whether this process may change the autostart entry: the user's autostart
// folder is writable, or it may be created; with the system's Run key, whether
// the process's token holds the Administrators group enabled.
bool IsAdmin(const TSettingsEnv& env);
