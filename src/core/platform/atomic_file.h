#pragma once
// File operations of the settings store: an exclusive lock that several
// processes share through a lock file, and the writability checks that stand
// for "may open the key with full access". Files are replaced with
// ReplaceFileAtomically (platform/file_sync.h).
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

// Whether files may be created in `folder`: it exists (or can be created, which
// this does) and the process may write into it.
bool EnsureWritableFolder(const std::filesystem::path& folder);

// Whether `folder`, or the nearest existing folder above it, may be written by
// this process (so the folder exists or could be created). Changes nothing.
bool IsFolderWritableOrCreatable(const std::filesystem::path& folder);

// Whether an existing file may be written by this process.
bool IsFileWritable(const std::filesystem::path& file);
