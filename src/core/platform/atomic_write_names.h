#pragma once
// The temporary file beside `target` that an atomic write fills before it
// renames it over the target: a name no other writer picks (a per-process
// random part and a counter). IsAtomicWriteTemporary (file_sync.h) knows it.
#include <cstddef>
#include <filesystem>

std::filesystem::path AtomicWriteTemporaryName(const std::filesystem::path& target);

// Deletes the temporary files that atomic writes of `target` left beside it
// (siblings named after it, of any process but this one); the caller holds
// whatever lock its writers take, so none of them is a write going on.
// Returns how many were deleted; a file that will not go is left alone.
std::size_t RemoveAtomicWriteLeftoversOf(const std::filesystem::path& target);
// Whether RemoveAtomicWriteLeftoversOf would find anything to delete now.
bool HasAtomicWriteLeftoversOf(const std::filesystem::path& target);
