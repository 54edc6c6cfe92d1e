#pragma once
// The settings of a program that a test starts, in a temporary folder removed
// with the object: the hive file "registry.reg", the program "bin/brantovel",
// the autostart folder "autostart" and the archive folder "archive" (made at
// once; it is also the default archive folder, so a settings object over these
// keeps its archive there until a test stores another).
#include "settings/TQor_Params_class.h"
#include "temp_dir.h"

#include <filesystem>
#include <functional>
#include <string>

class TempSettings {
  public:
    TempSettings();

    // The temporary folder that holds everything, for a test's other files.
    const TempDir& Folder() const { return folder_; }
    std::filesystem::path RegistryFile() const { return folder_.path() / "registry.reg"; }
    std::filesystem::path ProgramFile() const { return folder_.path() / "bin" / "brantovel"; }
    std::filesystem::path AutostartDir() const { return folder_.path() / "autostart"; }
    std::filesystem::path ArchiveDir() const { return folder_.path() / "archive"; }
    // The archive folder as the settings keep it: with a trailing '/'.
    std::string ArchiveFolderText() const { return ArchiveDir().string() + "/"; }

    // What a program started over this folder reads its settings from.
    TSettingsEnv Env() const;

    // Stores settings as a program does: a settings object over Env(), changed
    // by `change` under its settings lock, then saved.
    void Store(const std::function<void(TQor_Params&)>& change) const;

  private:
    TempDir folder_;
};
