#pragma once
// The settings store on disk: one hive file (see registry_hive.h) shared with
// another program. Readers take a snapshot; every change re-reads the file
// under an exclusive lock (a lock file beside the hive), applies only its own
// values and replaces the file atomically, so no writer loses another's values
// and a crash never leaves a torn file.
#include "settings/settings_store.h"

#include <cstddef>
#include <filesystem>
#include <functional>

class TRegistryFile final : public TSettingsStore {
  public:
    explicit TRegistryFile(std::filesystem::path hiveFile);

    const std::filesystem::path& Path() const { return path_; }
    std::string Name() const override { return path_.string(); }

    // Whether the store may be opened with full access: its folder exists or is
    // created now, and the folder (and the file, when it exists) may be written.
    bool OpenWritable() const override;

    // The hive as it is now on disk; an empty hive when there is no file.
    // Throws ERegistryException when the file cannot be read, is no regular
    // file, is larger than any settings file (1 MiB), or is no hive; a damaged
    // line is named as "FILE:LINE: reason".
    TRegistryHive Load() const override;

    // Under the store's lock: re-reads the hive, lets `change` modify it and
    // writes it back by atomic replacement. Throws ERegistryException on failure;
    // the file is then unchanged.
    void Update(const std::function<void(TRegistryHive&)>& change) const override;

    // Deletes the temporary files of saves that a crash cut short (under the
    // store's lock, so no save going on is touched). Returns how many went.
    std::size_t RemoveSaveLeftovers() const override;

    // The file that is read and replaced: the path with its symbolic links
    // followed, so that a link stays a link and its target takes the change.
    std::filesystem::path Target() const;

  private:
    std::filesystem::path LockFile() const;

    std::filesystem::path path_;
};
