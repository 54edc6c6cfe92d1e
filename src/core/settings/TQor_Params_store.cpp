// Persistence of the settings object. Until the settings store is in place the
// program runs on the defaults and saves nothing.
#include "settings/TQor_Params_class.h"

#include <cstdlib>

TSettingsEnv DefaultSettingsEnv(const std::filesystem::path& registryOverride) {
    TSettingsEnv env;
    env.RegistryFile = registryOverride;
    env.DefaultArchiveDir = std::filesystem::current_path();
    return env;
}

void TQor_Params::ReadParams() { SetDefaults(); }

void TQor_Params::WriteParams(bool) {}
