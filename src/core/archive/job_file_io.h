#pragma once
// File steps shared by the jobs that write into the archive.
#include <filesystem>
#include <string>
#include <string_view>

// Creates or replaces the file at `path` (an existing entry that differs only
// in letter case is the one replaced) with `bytes`, and flushes it and its
// folder to disk. Returns the path written. Failures throw std::system_error.
std::filesystem::path WriteDataFile(std::string_view path, std::string_view bytes);

// Flushes a file that is about to be keyed, and the folder that holds it, so
// that a job reports success only for data that is on the disk.
void FlushFileAndFolder(const std::filesystem::path& path);
