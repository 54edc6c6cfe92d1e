#pragma once
// Opening a file for reading through the C library, with a path in the
// system's own form (wide on Windows, so that any name opens).
#include <cstdio>
#include <filesystem>

// Like std::fopen(path, "rb"); nullptr with errno set on failure.
std::FILE* OpenFileForReading(const std::filesystem::path& path);
