#pragma once
// An exclusive lock on a file, taken without waiting and held for the lock
// object's lifetime. The kernel frees it when the process ends, so a crash
// never leaves it held. Linux: flock (it holds against every other open file
// description, root's included); Windows: LockFileEx on a byte far past the
// content, so that others may still read the holder's note.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class TExclusiveFileLock {
  public:
    // Opens `file` (created when missing; never through a symbolic link, and
    // only a regular file) and locks it. Returns nullptr when another open
    // file holds the lock; throws std::system_error on any other failure.
    static std::unique_ptr<TExclusiveFileLock> TryTake(const std::filesystem::path& file);
    ~TExclusiveFileLock();
    TExclusiveFileLock(const TExclusiveFileLock&) = delete;
    TExclusiveFileLock& operator=(const TExclusiveFileLock&) = delete;

    // Replaces the file's content with `note` (who holds the lock), for the
    // message of those that find it held. Failures are ignored: the lock holds
    // all the same.
    void WriteNote(std::string_view note);

  private:
    TExclusiveFileLock() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The note of the lock file's holder (at most a short line); empty when there
// is none or it cannot be read.
std::string ReadLockNote(const std::filesystem::path& file);
