#pragma once
// The temporary file beside `target` that an atomic write fills before it
// renames it over the target: a name no other writer picks (a per-process
// random part and a counter). IsAtomicWriteTemporary (file_sync.h) knows it.
#include <filesystem>

std::filesystem::path AtomicWriteTemporaryName(const std::filesystem::path& target);
