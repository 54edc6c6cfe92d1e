#include "settings/system_registry_store.h"

#include "platform/system_registry.h"
#include "settings/registry_system_tree.h"

bool TSystemRegistryStore::OpenWritable() const {
    return SystemRegistryKeyWritable(key_);
}

TRegistryHive TSystemRegistryStore::Load() const {
    return LoadSystemRegistryTree(key_);
}

void TSystemRegistryStore::Update(const std::function<void(TRegistryHive&)>& change) const {
    // Each value is written on its own, as the registry takes it; values this
    // change leaves alone are not written back.
    const TRegistryHive before = Load();
    TRegistryHive after = before;
    change(after);
    StoreSystemRegistryChanges(before, after);
}
