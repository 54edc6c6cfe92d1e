#pragma once
// Pushing written data to the disk, so that a file renamed into place survives
// a power cut with its contents. Failures throw std::system_error.
#include <filesystem>

// The contents of the file at `path` (already written and closed).
void FlushFile(const std::filesystem::path& path);
// The folder's entries, so that a rename or a new file in it is lasting.
void FlushFolder(const std::filesystem::path& path);
