#pragma once
// Putting a folder built beside its destination into place, and making a
// freshly written tree lasting: the two steps that turn a copy into a
// transaction. Failures throw std::system_error.
#include <filesystem>

// Swaps the entries `a` and `b` of one folder in one step, so that neither
// name is ever missing. Returns false when the file system cannot do that
// (the caller then renames in two steps); throws on any other failure.
bool ExchangeFolders(const std::filesystem::path& a, const std::filesystem::path& b);

// Pushes everything written below `folder` (file contents, new files and
// folders) to the disk, as `sync` of its file system does.
void FlushTree(const std::filesystem::path& folder);
