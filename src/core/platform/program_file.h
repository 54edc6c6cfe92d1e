#pragma once
// The running program's file.
#include <filesystem>

// Full path of the program file of the running process, as the system reports
// it (symbolic links resolved); empty when the system does not tell.
std::filesystem::path ProgramFilePath();
