#pragma once
// A settings environment in a temporary folder: the hive file, a program file
// path with a space in it, the autostart folder and the default archive folder.
#include "settings/TQor_Params_class.h"
#include "temp_dir.h"
#include "text_files.h"

#include <filesystem>
#include <string>

class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() {
        env.RegistryFile = tmp.path() / "config" / "brantovel" / "registry.reg";
        env.ProgramFile = tmp.path() / "my programs" / "brantovel";
        env.AutostartDir = tmp.path() / "config" / "autostart";
        env.DefaultArchiveDir = tmp.path() / "my programs";
    }

    void WriteHive(const std::string& body) { WriteText(env.RegistryFile, body); }
    // A hive with the given lines below the settings key's `section`.
    void WriteSection(const std::string& section, const std::string& lines) {
        WriteHive(
            "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\" +
            section + "]\n" + lines + "\n");
    }
    std::string ReadHive() const { return ReadText(env.RegistryFile); }

    TempDir tmp;
    TSettingsEnv env;
};
