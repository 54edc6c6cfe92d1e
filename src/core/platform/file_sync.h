#pragma once
// Pushing written data to the disk, so that a file renamed into place survives
// a power cut with its contents. Failures throw std::system_error.
#include <filesystem>
#include <string_view>

// The contents of the file at `path` (already written and closed).
void FlushFile(const std::filesystem::path& path);
// The folder's entries, so that a rename or a new file in it is lasting.
void FlushFolder(const std::filesystem::path& path);

// Writes `content` to a new temporary file beside `target` (a name no other
// writer picks, created exclusively), flushes it, renames it over `target` and
// flushes the folder: `target` then holds either its old or its new content,
// whatever happens, and a crash leaves no short file. An existing target's
// permission bits are kept. Throws std::system_error on failure; the target is
// then unchanged and the temporary file removed.
void ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content);
