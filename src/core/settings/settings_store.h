#pragma once
// Where the stored settings live: a hive file (registry_file.h) or the
// system's own registry (system_registry_store.h). Which one a process uses is
// decided once, by DefaultSettingsEnv, and built by MakeSettingsStore.
#include "settings/TQor_Params_class.h"
#include "settings/registry_hive.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The key that holds the settings.
inline constexpr std::string_view kSettingsKeyPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora";

class TSettingsStore {
  public:
    virtual ~TSettingsStore() = default;

    // What an error message names: the file, or the key.
    virtual std::string Name() const = 0;

    // Whether the store may be opened with full access (creating it when missing).
    virtual bool OpenWritable() const = 0;

    // The settings as they are stored now; an empty hive when nothing is.
    // Throws ERegistryException.
    virtual TRegistryHive Load() const = 0;

    // Re-reads the settings, lets `change` modify them and stores the result,
    // keeping what another writer stored meanwhile and `change` leaves alone.
    // Throws ERegistryException.
    virtual void Update(const std::function<void(TRegistryHive&)>& change) const = 0;

    // Removes what saves that a crash cut short left behind; returns how many.
    virtual std::size_t RemoveSaveLeftovers() const = 0;
};

// The store that `env` names.
std::unique_ptr<TSettingsStore> MakeSettingsStore(const TSettingsEnv& env);
