#pragma once
// Folder paths that are kept in the settings and handed between the parts of
// the program end in the system's own separator: '\' on Windows, '/' elsewhere.
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr char kFolderSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// `folder` ending in one separator (an empty text stays empty). On Windows a
// folder that already ends in '/' or '\' keeps it, and "C:\Archiwum\/", which
// earlier builds stored by appending '/' to a backslash, becomes "C:\Archiwum\".
std::string WithFolderSeparator(std::string_view folder);
