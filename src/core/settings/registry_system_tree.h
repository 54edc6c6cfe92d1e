#pragma once
// The settings store's document taken from, and written back to, the system's
// own registry (platform/system_registry.h) instead of a hive file.
#include "settings/registry_hive.h"

#include <string_view>

// `keyPath` with all its subkeys and values (a key without values when it is
// missing). Throws ERegistryException.
TRegistryHive LoadSystemRegistryTree(std::string_view keyPath);

// Writes what `after` changes against `before`: new and changed values are set,
// values that `after` no longer has are deleted, new keys are created. Values
// that neither hive touches, such as another program's written meanwhile,
// stay as they are. Throws ERegistryException.
void StoreSystemRegistryChanges(const TRegistryHive& before, const TRegistryHive& after);
