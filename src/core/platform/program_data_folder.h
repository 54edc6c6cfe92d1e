#pragma once
// The user's own folder for the program's data, where the archive lives
// unless the settings name another folder.
#include <filesystem>

// Linux: $XDG_DATA_HOME/brantovel, else ~/.local/share/brantovel.
// Windows: the user's local application data folder with Brantovel below it
// (C:\Users\<user>\AppData\Local\Brantovel); empty when Windows names none.
std::filesystem::path ProgramDataFolder();
