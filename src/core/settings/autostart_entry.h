#pragma once
// The autostart value kept in the user's XDG autostart folder: each value is a desktop entry file whose Name=
// is the value's name and whose Exec= runs the value's data, a program path (quoted by the Desktop Entry
// rules where needed). Names compare without regard to letter case, whatever the entry's file is called.
#include "settings/autostart_store.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file this program gives its own entry when it creates one.
inline constexpr std::string_view kAutostartFileName = "obel-zaltro-57du.desktop";

class TAutostartFolder final : public TAutostartStore {
  public:
    explicit TAutostartFolder(std::filesystem::path folder);

    // Whether the folder exists and may be written, or it may be created.
    bool OpenWritable() const override;
    // The same: whoever may write the folder may change the entry.
    bool MayChange() const override { return OpenWritable(); }

    // Name= of every desktop entry in the folder.
    std::vector<std::string> ValueNames() const override;
    // The program path that Exec= of the entry named `name` runs (letter case
    // of the name ignored), when there is such an entry.
    std::optional<std::string> ReadValue(std::string_view name) const override;
    // Writes the entry named `name` with `data` as its command, replacing an
    // entry of that name (atomically). Throws ERegistryException on failure.
    void WriteValue(std::string_view name, std::string_view data) const override;
    // Deletes every entry named `name`; returns whether there was one. Throws
    // ERegistryException when an entry cannot be removed.
    bool DeleteValue(std::string_view name) const override;

  private:
    struct Entry {
        std::filesystem::path File;
        std::string Name;
        std::string Exec;
    };
    std::vector<Entry> Entries() const;

    std::filesystem::path folder_;
};
