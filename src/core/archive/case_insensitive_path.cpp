/*
 * Resolves names in the archive with letter case ignored. ResolvePath costs one stat when the path
 * exists as given. Otherwise it walks the path component by component and scans a folder only for
 * a component that is missing. Once a component has no match, the rest of the path is kept as
 * given. The existence, delete and rename helpers below each resolve their paths through it first.
 */
#include "archive/case_insensitive_path.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "common/folder_path.h"
#include "common/text.h"
#include "platform/no_link_path.h"

namespace fs = std::filesystem;

namespace {
bool Exists(const fs::path& p) {
    std::error_code ec;
    // symlink_status is used, so a link counts as existing without being followed; a dangling link
    // is found too, and a status error reads as missing.
    return fs::exists(fs::symlink_status(p, ec));
}

// The name of an entry in `folder` that equals `name` without regard to ASCII
// case, the smallest in byte order when there are several.
std::optional<std::string> FindFolded(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // An empty folder comes from a relative path with no root, whose first component lies in the
    // current directory.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    // An error while stepping ends the scan, but the best name found so far is still returned.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string candidate = it->path().filename().string();
        if (EqualsIgnoreCase(candidate, name) && (!best || candidate < *best)) best = std::move(candidate);
    }
    return best;
}
} // namespace

std::string ResolvePath(std::string_view path) {
    if (path.empty()) return {};
    const fs::path given{std::string(path)};
    if (Exists(given)) return std::string(path);

    const bool trailingSlash = IsFolderSeparator(path.back());
    fs::path resolved = given.root_path();
    // Once false, every later component is appended unchanged and no more folders are scanned.
    bool matching = true;
    for (const fs::path& part : given.relative_path()) {
        std::string name = part.string();
        if (name.empty()) continue; // the empty element after a trailing '/'
        // "." and ".." are never looked up and stay as given.
        if (matching && name != "." && name != ".." && !Exists(resolved / name)) {
            if (auto real = FindFolded(resolved, name))
                name = *real;
            else
                matching = false;
        }
        resolved /= name;
    }
    std::string out = resolved.string();
    // Iterating the parts drops the trailing separator: "a/b/" yields "a/b", so the separator is
    // added back.
    if (trailingSlash && (out.empty() || !IsFolderSeparator(out.back()))) out += kFolderSeparator;
    return out;
}

std::string ResolveBelowArchive(std::string_view archiveDir, std::string_view path) {
    std::string real = ResolvePath(path);
    RequireNoLinkBelow(fs::path(ResolvePath(archiveDir)), fs::path(real));
    return real;
}

bool FileExistsCI(std::string_view path) {
    std::error_code ec;
    return fs::is_regular_file(ResolvePath(path), ec);
}

bool FolderExistsCI(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(ResolvePath(path), ec);
}

bool DeleteFileCI(std::string_view path) {
    const std::string real = ResolvePath(path);
    std::error_code ec;
    // A link is accepted too, and fs::remove deletes the link itself, not what it points to.
    if (!fs::is_regular_file(fs::symlink_status(real, ec)) && !fs::is_symlink(fs::symlink_status(real, ec)))
        return false;
    return fs::remove(real); // throws when the file exists but cannot go
}

void RenameFileCI(std::string_view from, std::string_view to) {
    fs::rename(ResolvePath(from), ResolvePath(to));
}
