#pragma once
// The single-instance record: how many instances of the program run, shared by
// every process of one session under a name formed from a key (the key with
// every "|" removed). On Windows a named shared-memory section of 8 bytes
// (the window handle of the instance that counted itself last, then the
// count); on Linux an advisory lock on a file of that name in `lockFolder`,
// which the kernel frees when a process ends, so a crash never blocks the
// next start (there the limit is always 1).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view kSingleInstanceKey =
    "kelvostra|brantovel|C0267338-C6A7-4DA8-803E-775F013E9977";

// The record's name: `key` with every "|" removed.
std::string InstanceRecordName(std::string_view key);

// The lock file of the record on Linux: the record's name with ".lock" in
// `lockFolder` (the current folder when empty).
std::filesystem::path InstanceLockFile(std::string_view key, const std::filesystem::path& lockFolder);

// Where the tray application keeps its lock file: $XDG_RUNTIME_DIR when it is
// a folder of this user that no one else may enter, else the folder
// "brantovel" in the user's cache folder ($XDG_CACHE_HOME, ~/.cache). Never a
// shared folder such as /tmp, where another user could make the folder first
// and hold the lock. Changes nothing on disk.
std::filesystem::path DefaultInstanceFolder();

// Makes `folder` (with its parents) when missing and ensures that only this
// user may enter it: a folder of this user loses any access of others; a
// link, a file, or a folder of another user throws std::runtime_error naming
// the reason. (Windows: the record is session-wide and needs no folder.)
void EnsurePrivateFolder(const std::filesystem::path& folder);

// Whether an instance is counted in the record now, without counting the
// caller (a lock file that does not exist: none). Throws std::system_error
// when the record cannot be looked at.
bool InstanceRecordHeld(std::string_view key, const std::filesystem::path& lockFolder);

class TInstanceRecord {
  public:
    TInstanceRecord();
    ~TInstanceRecord(); // releases: an instance that counted itself is uncounted
    TInstanceRecord(const TInstanceRecord&) = delete;
    TInstanceRecord& operator=(const TInstanceRecord&) = delete;

    // True when the caller must not run: `limit` instances are counted already
    // (the window of the one that counted itself last, when it has one, is
    // restored and brought to the front). False when the caller may run; it is
    // then counted until the record is released. `lockFolder` is where the
    // lock file lies on Linux (unused on Windows, where the record is
    // session-wide). Throws std::system_error when the record cannot be made.
    bool CheckPreviousInstance(std::uintptr_t windowHandle, std::string_view key, int limit,
                               const std::filesystem::path& lockFolder);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
