/*
 * Points a settings environment at the temporary folder's files and stores settings through a real
 * settings object, as a running program would.
 */
#include "temp_settings.h"

#include <mutex>

TempSettings::TempSettings() {
    std::filesystem::create_directories(ArchiveDir());
}

TSettingsEnv TempSettings::Env() const {
    TSettingsEnv env;
    env.RegistryFile = RegistryFile();
    env.ProgramFile = ProgramFile();
    env.AutostartDir = AutostartDir();
    env.DefaultArchiveDir = ArchiveDir();
    return env;
}

void TempSettings::Store(const std::function<void(TQor_Params&)>& change) const {
    TQor_Params params(Env());
    // The lock is held over both the change and the save.
    std::lock_guard lock(params.SettingsLock);
    change(params);
    params.WriteParams();
}
