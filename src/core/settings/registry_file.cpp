#include "settings/registry_file.h"

#include "platform/atomic_file.h"
#include "platform/atomic_write_names.h"
#include "platform/file_sync.h"
#include "platform/read_file.h"

#include <optional>
#include <string>
#include <system_error>

TRegistryFile::TRegistryFile(std::filesystem::path hiveFile) : path_(std::move(hiveFile)) {}

namespace {
// More than any settings file holds: a bigger one is not a settings file, and
// reading it on every save would hold up the printer's replies.
constexpr std::size_t kMostStoreBytes = 1024 * 1024;

// The file a settings path names, its symbolic links followed (a link to a
// file kept elsewhere stays a link; the target is what gets replaced).
std::filesystem::path FollowLinks(std::filesystem::path path) {
    std::error_code ec;
    for (int hops = 0; std::filesystem::is_symlink(path, ec); ++hops) {
        if (hops == 40)
            throw ERegistryException("Too many symbolic links in the settings store " + path.string());
        std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) throw ERegistryException("Cannot follow the settings store link " + path.string());
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}
} // namespace

std::filesystem::path TRegistryFile::Target() const {
    return FollowLinks(path_);
}

bool TRegistryFile::OpenWritable() const {
    const std::filesystem::path target = Target();
    if (!EnsureWritableFolder(target.parent_path())) return false;
    std::error_code ec;
    return !std::filesystem::exists(target, ec) || IsFileWritable(target);
}

TRegistryHive TRegistryFile::Load() const {
    std::optional<std::string> text;
    try {
        text = ReadSmallRegularFile(Target(), kMostStoreBytes);
    } catch (const EUnreadableFile& e) {
        throw ERegistryException("Cannot read the settings store " + path_.string() + ": " + e.what());
    }
    if (!text) return TRegistryHive{};
    try {
        return TRegistryHive::Parse(*text);
    } catch (const ERegistrySyntax& e) {
        throw ERegistryException(path_.string() + ":" + std::to_string(e.Line()) + ": " + e.Reason());
    } catch (const ERegistryException& e) {
        throw ERegistryException(path_.string() + ": " + e.what());
    }
}

void TRegistryFile::Update(const std::function<void(TRegistryHive&)>& change) const {
    try {
        TRegistryFileLock lock(LockFile());
        TRegistryHive hive = Load();
        change(hive);
        ReplaceFileAtomically(Target(), hive.Serialize());
    } catch (const std::system_error& e) {
        throw ERegistryException(std::string("Cannot save the settings store: ") + e.what());
    }
}

std::size_t TRegistryFile::RemoveSaveLeftovers() const {
    if (!OpenWritable()) return 0;
    // A look first, so that a start with nothing to clean makes no lock file.
    if (!HasAtomicWriteLeftoversOf(Target())) return 0;
    try {
        TRegistryFileLock lock(LockFile()); // no save of any writer is under way
        return RemoveAtomicWriteLeftoversOf(Target());
    } catch (const std::system_error& e) {
        throw ERegistryException(std::string("Cannot clean up the settings store: ") + e.what());
    }
}

std::filesystem::path TRegistryFile::LockFile() const {
    // Beside the file itself, so that writers through a link and writers of
    // the file share one lock.
    std::filesystem::path lockFile = Target();
    lockFile += ".lock";
    return lockFile;
}
