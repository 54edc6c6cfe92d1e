#include "tools/folder_copy.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/archive_listing.h"
#include "archive/case_insensitive_path.h"
#include "archive/part_files.h"
#include "common/text.h"
#include "common/user_interface.h"
#include "platform/file_copy.h"
#include "platform/file_sync.h"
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
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

// Names left out at the top of a copied folder, letter case ignored.
using ExcludedNames = std::set<std::string>;

bool IsExcluded(const ExcludedNames& excluded, const fs::directory_entry& entry, int depth) {
    // The temporary file of a write that a crash cut off is no part of a disk.
    if (IsAtomicWriteTemporary(entry.path().filename().string())) return true;
    if (excluded.empty() || depth != 0) return false;
    std::error_code ec;
    return !entry.is_directory(ec) && excluded.count(AsciiLower(entry.path().filename().string())) != 0;
}

// One entry of a tree to copy, below its top.
struct TreeEntry {
    enum class Kind { Folder, File, Link };
    fs::path Relative;
    Kind What;
    std::uint64_t Size = 0;
};

// The tree below `folder` in the order it is to be copied (each folder before
// what it holds), without the excluded names at its top. False when the tree
// cannot be read or holds something that is neither a folder, a file nor a
// symbolic link.
bool ListTree(const fs::path& folder, const ExcludedNames& excluded, std::vector<TreeEntry>& entries) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    if (ec) return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return false;
        if (IsExcluded(excluded, *it, it.depth())) continue;
        TreeEntry entry{it->path().lexically_relative(folder), TreeEntry::Kind::File};
        if (fs::is_directory(status)) {
            entry.What = TreeEntry::Kind::Folder;
        } else if (fs::is_symlink(status)) {
            entry.What = TreeEntry::Kind::Link;
        } else if (fs::is_regular_file(status)) {
            entry.Size = it->file_size(ec);
            if (ec) return false;
        } else {
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return !ec;
}

// Copies the content of `from` into the existing folder `to`, tree kept,
// leaving out the files named in `excluded` at the top of `from`. Not silent:
// progress goes to `ui` after each file, and a cancel stops the copy there.
bool CopyTree(const fs::path& from, const fs::path& to, const ExcludedNames& excluded, bool silent,
              UserInterface* ui) {
    std::vector<TreeEntry> entries;
    if (!ListTree(from, excluded, entries)) return false;
    const bool tell = !silent && ui != nullptr;
    CopyProgressInfo progress;
    for (const TreeEntry& entry : entries) {
        if (entry.What == TreeEntry::Kind::Folder) continue;
        ++progress.FilesTotal;
        progress.BytesTotal += entry.Size;
    }
    for (const TreeEntry& entry : entries) {
        const fs::path destination = to / entry.Relative;
        std::error_code ec;
        switch (entry.What) {
        case TreeEntry::Kind::Folder:
            fs::create_directory(destination, ec);
            if (ec) return false;
            continue;
        case TreeEntry::Kind::Link:
            fs::remove(destination, ec);
            fs::copy_symlink(from / entry.Relative, destination, ec);
            if (ec) return false;
            break;
        case TreeEntry::Kind::File:
            try {
                progress.BytesDone += CopyRegularFile((from / entry.Relative).string(), destination.string());
            } catch (const std::system_error&) {
                return false;
            }
            break;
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
    const std::string source = ResolvePath(AddLastChar(sourceFolder, '/'));

    // Part files lie at the top of a disk folder only while a report is
    // arriving; they are not part of the stored disk. They are left out of the
    // copy, not deleted: when the folder is the printer's current disk, the part
    // file holds blocks the printer was told were stored.
    ExcludedNames leftOut;
    for (const std::string& name : ListPartFiles(source, &ui)) {
        leftOut.insert(AsciiLower(name));
        leftOut.insert(AsciiLower(PartFileKeyName(name)));
    }

    const std::string target = AddLastChar(targetFolder, '/');
    if (!FolderExists(target) && !ForceDirectories(target)) {
        ui.ShowError("Nieudana próba utworzenia folderu " + target);
        return false;
    }

    const std::string place = ResolvePath(target + PathBelowDriveRoot(source, driveRoot).string());
    if (IsSameOrInside(place, source) || IsSameOrInside(source, place)) {
        ui.ShowError("Zawartość dysku nie została skopiowana.");
        return false;
    }
    if (FolderExists(place) && !ShellDeleteFolder(place, false, &ui)) {
        ui.ShowError("Nieudana próba wyczyścienia folderu.");
        return false;
    }
    const std::string from = DropTrailingSlash(source);
    const std::optional<fs::path> destination = CopyDestination(from, DropTrailingSlash(place));
    if (!destination || !CopyTree(from, *destination, leftOut, false, &ui)) {
        ui.ShowError("Zawartość dysku nie została skopiowana.");
        return false;
    }
    return true;
}
