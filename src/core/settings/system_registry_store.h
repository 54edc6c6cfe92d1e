#pragma once
// The settings kept in the system's own registry (platform/system_registry.h):
// the tree of one key; a change writes only the values it changes.
#include "settings/settings_store.h"

#include <string>
#include <string_view>

class TSystemRegistryStore final : public TSettingsStore {
  public:
    explicit TSystemRegistryStore(std::string_view keyPath = kSettingsKeyPath) : key_(keyPath) {}

    std::string Name() const override { return key_; }
    bool OpenWritable() const override;
    TRegistryHive Load() const override;
    void Update(const std::function<void(TRegistryHive&)>& change) const override;
    // The registry keeps no leftovers of its own.
    std::size_t RemoveSaveLeftovers() const override { return 0; }

  private:
    std::string key_;
};
