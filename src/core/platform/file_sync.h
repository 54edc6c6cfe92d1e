#pragma once
// Pushing written data to the disk, so that a file renamed into place survives
// a power cut with its contents. Failures throw std::system_error.
#include <cstddef>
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

// Whether `fileName` is the name of the temporary file of a ReplaceFileAtomically
// (the target's name, a dot, 16 hex digits naming the writing process, a counter,
// ".tmp"). Such a file is never part of what a folder holds: copies and checks
// leave it out.
bool IsAtomicWriteTemporary(std::string_view fileName);

// Deletes, in `folder` and every folder below it, the temporary files of atomic
// writes that other processes left behind (a crash between creating and
// renaming them); those of this process are writes still going on and stay.
// Returns how many were deleted; a file that will not go is left alone.
std::size_t RemoveAtomicWriteLeftovers(const std::filesystem::path& folder);
