#pragma once
// Small files of the tests' archives and cards, written and read whole.
#include <filesystem>
#include <string>

// Writes `text` to `path`, creating the folders above it.
void WriteText(const std::filesystem::path& path, const std::string& text);

// The whole content of `path`; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);
