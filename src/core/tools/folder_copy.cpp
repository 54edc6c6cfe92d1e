#include "tools/folder_copy.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/archive_listing.h"
#include "archive/archive_lock.h"
#include "archive/case_insensitive_path.h"
#include "archive/part_files.h"
#include "archive/reserved_names.h"
#include "common/folder_path.h"
#include "common/text.h"
#include "common/user_interface.h"
#include "platform/file_copy.h"
#include "platform/file_sync.h"
#include "platform/folder_swap.h"
#include "platform/volumes.h"

namespace fs = std::filesystem;

bool IsSameOrInside(const fs::path& inner, const fs::path& outer) {
    std::error_code innerError, outerError;
    const fs::path a = fs::weakly_canonical(inner, innerError);
    const fs::path b = fs::weakly_canonical(outer, outerError);
    // Paths that cannot be resolved cannot be shown apart: unsafe.
    if (innerError || outerError) return true;
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue; // trailing separator element
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

namespace {
std::string DropTrailingSlash(std::string_view path) {
    std::string out(path);
    if (!out.empty() && IsFolderSeparator(out.back())) out.pop_back();
    return out;
}

// Names left out at the top of a copied folder, letter case ignored.
using ExcludedNames = std::set<std::string>;

bool IsExcluded(const ExcludedNames& excluded, const fs::directory_entry& entry, int depth) {
    // The temporary file of a write that a crash cut off is no part of a disk,
    // nor are an archive's lock and the folders of a copy being made.
    const std::string name = entry.path().filename().string();
    if (IsAtomicWriteTemporary(name) || name == kArchiveLockName || IsCopyLeftoverName(name)) return true;
    if (excluded.empty() || depth != 0) return false;
    std::error_code ec;
    return !entry.is_directory(ec) && excluded.count(AsciiLower(entry.path().filename().string())) != 0;
}

// One entry of a tree to copy, below its top.
struct TreeEntry {
    fs::path Relative;
    bool Folder = false;
    std::uint64_t Size = 0;
};

// The tree below `folder` in the order it is to be copied (each folder before
// what it holds), without the excluded names at its top. Only folders and
// regular files are copied: a symbolic link would carry a path out of the
// tree into the copy (and a later writer through it), and a device or FIFO
// has no content to copy. `refused` names the first such entry.
bool ListTree(const fs::path& folder, const ExcludedNames& excluded, std::vector<TreeEntry>& entries,
              fs::path& refused) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    if (ec) return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return false;
        if (IsExcluded(excluded, *it, it.depth())) continue;
        TreeEntry entry{it->path().lexically_relative(folder)};
        if (fs::is_directory(status)) {
            entry.Folder = true;
        } else if (fs::is_regular_file(status)) {
            entry.Size = it->file_size(ec);
            if (ec) return false;
        } else {
            refused = it->path();
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return !ec;
}

// Why a tree was not copied, for the person who asked for the copy.
struct CopyFailure {
    fs::path Refused; // a link or special file found in the source; empty otherwise
};

// Copies the content of `from` into the existing folder `to`, tree kept,
// leaving out the files named in `excluded` at the top of `from`. Not silent:
// progress goes to `ui` after each file, and a cancel stops the copy there.
bool CopyTree(const fs::path& from, const fs::path& to, const ExcludedNames& excluded, bool silent,
              UserInterface* ui, CopyFailure* failure = nullptr) {
    std::vector<TreeEntry> entries;
    fs::path refused;
    if (!ListTree(from, excluded, entries, refused)) {
        if (failure) failure->Refused = refused;
        return false;
    }
    const bool tell = !silent && ui != nullptr;
    CopyProgressInfo progress;
    for (const TreeEntry& entry : entries) {
        if (entry.Folder) continue;
        ++progress.FilesTotal;
        progress.BytesTotal += entry.Size;
    }
    for (const TreeEntry& entry : entries) {
        const fs::path destination = to / entry.Relative;
        std::error_code ec;
        if (entry.Folder) {
            fs::create_directory(destination, ec);
            if (ec) return false;
            continue;
        }
        try {
            progress.BytesDone += CopyRegularFile((from / entry.Relative).string(), destination.string());
        } catch (const std::system_error&) {
            return false;
        }
        if (tell) {
            progress.File = entry.Relative.filename().string();
            ++progress.FilesDone;
            if (!ui->CopyProgress(progress)) return false;
        }
    }
    return true;
}

// Checks and prepares a folder copy; the place the content goes to, or
// nothing when the copy cannot be made.
std::optional<fs::path> CopyDestination(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return std::nullopt;
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return std::nullopt;
    fs::path destination(to);
    if (fs::is_directory(destination, ec)) destination /= fs::path(from).filename();
    if (IsSameOrInside(destination, from)) return std::nullopt; // would copy into itself without end
    fs::create_directories(destination, ec);
    if (ec || !fs::is_directory(destination, ec)) return std::nullopt;
    return destination;
}

// The path of `source` below the root of its drive: below `driveRoot` when
// given and `source` lies there, else below the mount point of the file
// system that holds it.
fs::path PathBelowDriveRoot(const std::string& source, std::string_view driveRoot) {
    const fs::path folder = fs::path(DropTrailingSlash(source)).lexically_normal();
    if (!driveRoot.empty()) {
        const fs::path root = fs::path(DropTrailingSlash(driveRoot)).lexically_normal();
        const fs::path below = folder.lexically_relative(root.empty() ? fs::path("/") : root);
        if (!below.empty() && *below.begin() != "..") return below;
    }
    std::error_code ec;
    fs::path real = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) real = folder;
    const fs::path below = real.lexically_relative(MountPointOf(real.string()));
    return below.empty() || *below.begin() == ".." ? real.relative_path() : below;
}

constexpr const char* kNotCopiedText = "Zawartość dysku nie została skopiowana.";
constexpr const char* kNotRegularText = "Źródło zawiera dowiązanie lub plik specjalny: ";

// The part files at the top of the earlier copy at `place` (with their key
// files) hold report blocks acknowledged to the printer when `place` is its
// current disk: the new copy keeps them, unless it has a file of that name.
void CarryOverPartFiles(const fs::path& place, const fs::path& staging) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(place, ec))) return;
    for (const std::string& name : ListPartFiles(place.string())) {
        for (const std::string& file : {name, PartFileKeyName(name)}) {
            const fs::path from = place / file;
            if (!fs::is_regular_file(fs::symlink_status(from, ec)) || FileExistsCI((staging / file).string()))
                continue;
            CopyRegularFile(from.string(), (staging / file).string());
        }
    }
}

std::string UniqueTag() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    char tag[32];
    std::snprintf(tag, sizeof tag, "%08x%04x", rd(), counter++ & 0xFFFFu);
    return tag;
}

// Copies `from` to `place` as one step that either happens whole or not at
// all: the tree is built in a staging folder beside `place` (same file
// system), the live part files of an earlier copy at `place` are carried
// over, everything is flushed to the disk, and the staging folder is put in
// place by renames; only then is the earlier copy deleted. A failure, a
// cancel, a pulled card or a killed process leaves the earlier copy whole
// and no half copy under its name; what a cut leaves beside it goes at the
// next copy.
bool CopyAsTransaction(const fs::path& from, const fs::path& place, const ExcludedNames& leftOut,
                       UserInterface& ui, CopyFailure& failure) {
    const fs::path parent = place.parent_path();
    const std::string tag = place.filename().string() + "." + UniqueTag();
    const fs::path staging = parent / (std::string(kCopyStagingPrefix) + tag);
    std::error_code ec;
    if (!fs::create_directory(staging, ec) || ec) return false;
    try {
        if (!CopyTree(from, staging, leftOut, false, &ui, &failure)) throw std::runtime_error("not copied");
        CarryOverPartFiles(place, staging);
        FlushTree(staging);
        if (fs::exists(fs::symlink_status(place, ec))) {
            if (!ExchangeFolders(staging, place)) {
                // Two renames: a cut between them leaves the earlier copy under
                // its retired name, which the next copy puts back.
                const fs::path retired = parent / (std::string(kCopyRetiredPrefix) + tag);
                fs::rename(place, retired);
                fs::rename(staging, place);
                FlushFolder(parent);
                fs::remove_all(retired, ec);
                return true;
            }
        } else {
            fs::rename(staging, place);
        }
        FlushFolder(parent);
    } catch (const std::exception&) {
        fs::remove_all(staging, ec);
        return false;
    }
    fs::remove_all(staging, ec); // now the earlier copy; a leftover is removed next time
    return true;
}

} // namespace

bool ShellDeleteFolder(std::string_view path, bool silent, UserInterface* ui) {
    const std::string folder = DropTrailingSlash(path);
    if (!IsDeletableFolder(folder)) return false;
    if (!silent && (!ui || !ui->Confirm("Czy na pewno trwale usunąć folder \"" + folder +
                                        "\" wraz z całą zawartością?")))
        return false;
    return DeleteFolderTree(folder);
}

bool ShellCopyFolder(std::string_view source, std::string_view target, bool silent, UserInterface* ui) {
    const std::string from = DropTrailingSlash(source);
    std::string to = DropTrailingSlash(target);
    if (from.empty() || to.empty()) return false;
    const std::optional<fs::path> destination = CopyDestination(from, to);
    return destination && CopyTree(from, *destination, {}, silent, ui);
}

bool CopyDiskFolder(std::string_view sourceFolder, std::string_view targetFolder, UserInterface& ui,
                    std::string_view driveRoot) {
    // The archive is looked up without regard to letter case: the folders are
    // the ones on disk, whatever case the caller wrote them in.
    const std::string source = ResolvePath(WithFolderSeparator(sourceFolder));
    const std::string from = DropTrailingSlash(source);
    const std::string target = WithFolderSeparator(targetFolder);
    if (target.empty()) throw std::runtime_error("Unable to create directory");

    // Everything is checked before anything is created or deleted: a source
    // that is missing or a link, and a place inside the source (or holding it).
    std::error_code ec;
    if (from.empty() || !fs::is_directory(fs::symlink_status(from, ec))) {
        ui.ShowError(kNotCopiedText);
        return false;
    }
    fs::path place = ResolvePath(target + PathBelowDriveRoot(source, driveRoot).string());
    if (IsSameOrInside(place, source) || IsSameOrInside(source, place)) {
        ui.ShowError(kNotCopiedText);
        return false;
    }

    // Part files lie at the top of a disk folder only while a report is
    // arriving; they are not part of the stored disk. They are left out of the
    // copy, not deleted: when the folder is the printer's current disk, the part
    // file holds blocks the printer was told were stored.
    ExcludedNames leftOut;
    for (const std::string& name : ListPartFiles(source, &ui)) {
        leftOut.insert(AsciiLower(name));
        leftOut.insert(AsciiLower(PartFileKeyName(name)));
    }

    if (!FolderExists(target) && !ForceDirectories(target)) {
        ui.ShowError("Nieudana próba utworzenia folderu " + target);
        return false;
    }
    place = ResolvePath(place.string()); // the target's folders exist now, in whatever letter case
    fs::create_directories(place.parent_path(), ec);
    RemoveCopyLeftovers(place.parent_path());
    const bool replacing = fs::exists(fs::symlink_status(place, ec));
    if (replacing && !ui.Confirm("Czy na pewno trwale usunąć folder \"" + place.string() +
                                 "\" wraz z całą zawartością?")) {
        ui.ShowError("Nieudana próba wyczyścienia folderu.");
        return false;
    }

    CopyFailure failure;
    if (!CopyAsTransaction(from, place, leftOut, ui, failure)) {
        ui.ShowError(failure.Refused.empty()
                         ? std::string(kNotCopiedText)
                         : std::string(kNotCopiedText) + "\n" + kNotRegularText + failure.Refused.string());
        return false;
    }
    return true;
}
