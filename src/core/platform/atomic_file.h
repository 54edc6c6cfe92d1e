#pragma once
// File operations of the settings store: an exclusive lock that several
// processes share through a lock file, replacing a file so that readers and a
// crash only ever see the old or the new content, and the writability check
// that stands for "may open the key with full access".
#include <filesystem>
#include <string_view>

// Holds an exclusive advisory lock on `lockFile` (created when missing) for its
// lifetime; blocks until the lock is granted. Throws std::system_error when the
// file cannot be opened or locked. The kernel frees the lock when a process dies.
class TRegistryFileLock {
  public:
    explicit TRegistryFileLock(const std::filesystem::path& lockFile);
    ~TRegistryFileLock();
    TRegistryFileLock(const TRegistryFileLock&) = delete;
    TRegistryFileLock& operator=(const TRegistryFileLock&) = delete;

  private:
    int fd_ = -1;
};

// Writes `content` to a temporary file beside `target`, flushes it to disk,
// renames it over `target` and flushes the folder, so that `target` holds
// either its old or its new content whatever happens. An existing target's
// permission bits are kept. Throws std::system_error on failure (the target is
// then unchanged).
void ReplaceRegistryFileAtomically(const std::filesystem::path& target, std::string_view content);

// Whether files may be created in `folder`: it exists (or can be created, which
// this does) and the process may write into it.
bool EnsureWritableFolder(const std::filesystem::path& folder);

// Whether `folder`, or the nearest existing folder above it, may be written by
// this process (so the folder exists or could be created). Changes nothing.
bool IsFolderWritableOrCreatable(const std::filesystem::path& folder);

// Whether an existing file may be written by this process.
bool IsFileWritable(const std::filesystem::path& file);
