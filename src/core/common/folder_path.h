#pragma once
// Folder paths that are kept in the settings and handed between the parts of
// the program end in the system's own separator: '\' on Windows, '/' elsewhere.
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr char kFolderSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// The characters that separate folders in a path: Windows takes '/' as well.
inline constexpr std::string_view kFolderSeparators = kFolderSeparator == '\\' ? "\\/" : "/";

constexpr bool IsFolderSeparator(char c) {
    return kFolderSeparators.find(c) != std::string_view::npos;
}

// `folder` ending in one separator (an empty text stays empty). On Windows a
// folder that already ends in '/' or '\' keeps it, and "C:\Archiwum\/", which
// earlier builds stored by appending '/' to a backslash, becomes "C:\Archiwum\".
std::string WithFolderSeparator(std::string_view folder);
