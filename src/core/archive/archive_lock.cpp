/*
 * Enforces one archiver per archive folder through an exclusive lock on kArchiveLockName. Within
 * the process it shares each held lock through a map of weak pointers keyed by the lock file's
 * canonical path. Take creates the folder, reuses a live entry or takes the file lock and writes
 * the holder note. TakeEnclosing applies Take to every folder, from `folder` upwards, that already
 * holds a lock file.
 */
#include "archive/archive_lock.h"

#include "platform/exclusive_file_lock.h"
#include "platform/process_id.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace {
// Keeps the exclusive file lock for as long as any shared pointer to this object lives.
class THeldArchiveLock : public TArchiveLock {
  public:
    explicit THeldArchiveLock(std::unique_ptr<TExclusiveFileLock> file) : file_(std::move(file)) {}

  private:
    std::unique_ptr<TExclusiveFileLock> file_;
};

// The locks this process holds, by the lock file's full path.
std::mutex heldLock;
// Expired entries are not erased; a later Take finds them dead and overwrites them.
std::map<std::string, std::weak_ptr<TArchiveLock>>& Held() {
    static std::map<std::string, std::weak_ptr<TArchiveLock>> held;
    return held;
}
} // namespace

EArchiveBusy::EArchiveBusy(const std::string& archiveDir, const std::string& holder)
    : std::runtime_error("Folder archiwizacji " + archiveDir + " jest obsługiwany przez inny proces" +
                         (holder.empty() ? std::string() : " (" + holder + ")") + ".") {}

std::shared_ptr<TArchiveLock> TArchiveLock::Take(const std::string& archiveDir, std::string_view holder) {
    // A copy into a missing archive folder makes it, as the copy itself would.
    std::error_code ec;
    // Errors are ignored here; a folder that could not be made shows up when TryTake fails.
    std::filesystem::create_directories(archiveDir, ec); // TryTake reports what came of it
    // weakly_canonical makes different spellings of the same folder map to one key in Held().
    const std::filesystem::path file =
        std::filesystem::weakly_canonical(std::filesystem::path(archiveDir)) / kArchiveLockName;
    // The mutex covers both the lookup and the take, so two threads of this process cannot both
    // call TryTake for one file.
    std::lock_guard lk(heldLock);
    auto& held = Held();
    if (auto it = held.find(file.string()); it != held.end())
        if (auto shared = it->second.lock()) return shared;
    std::unique_ptr<TExclusiveFileLock> taken = TExclusiveFileLock::TryTake(file);
    if (!taken) throw EArchiveBusy(archiveDir, ReadLockNote(file));
    // The note has the form "pid <id>: <holder>"; ReadLockNote gives it to a refused process for
    // its message.
    taken->WriteNote("pid " + std::to_string(CurrentProcessId()) + ": " + std::string(holder) + "\n");
    auto lock = std::make_shared<THeldArchiveLock>(std::move(taken));
    held[file.string()] = lock;
    return lock;
}

std::vector<std::shared_ptr<TArchiveLock>> TArchiveLock::TakeEnclosing(const std::filesystem::path& folder,
                                                                       std::string_view holder) {
    std::vector<std::shared_ptr<TArchiveLock>> locks;
    std::error_code ec;
    // A path that cannot be made absolute or canonical yields no locks at all.
    std::filesystem::path at = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    if (ec) return locks;
    for (;;) {
        // Only a lock file that an archiver made counts; none is made here.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(at / kArchiveLockName, ec)))
            locks.push_back(Take(at.string(), holder));
        // The walk stops at the root, whose path has no relative part.
        if (!at.has_relative_path()) break;
        at = at.parent_path();
    }
    return locks;
}
