// Builds the stores that a settings environment names. The platform's choice
// is made in DefaultSettingsEnv; here it only turns into objects.
#include "settings/autostart_entry.h"
#include "settings/registry_file.h"
#include "settings/run_key_autostart.h"
#include "settings/system_registry_store.h"

std::unique_ptr<TSettingsStore> MakeSettingsStore(const TSettingsEnv& env) {
    switch (env.Store) {
    case TSettingsStoreKind::SystemRegistry:
        return std::make_unique<TSystemRegistryStore>();
    case TSettingsStoreKind::HiveFile:
        break;
    }
    return std::make_unique<TRegistryFile>(env.RegistryFile);
}

std::unique_ptr<TAutostartStore> MakeAutostartStore(const TSettingsEnv& env) {
    switch (env.Autostart) {
    case TAutostartKind::RunKey:
        return std::make_unique<TRunKeyAutostart>();
    case TAutostartKind::DesktopEntryFolder:
        break;
    }
    return std::make_unique<TAutostartFolder>(env.AutostartDir);
}

bool IsAdmin(const TSettingsEnv& env) {
    return MakeAutostartStore(env)->MayChange();
}
