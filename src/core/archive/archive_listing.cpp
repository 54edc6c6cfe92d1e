/*
 * Lists folder entries with Windows-style masks, a regular expression and a folder/file attribute
 * filter. It also wraps the free-space, folder-existence, folder-creation and
 * whole-folder-deletion calls. Paths go through ResolvePath first so letter case is ignored.
 */
#include "archive/archive_listing.h"

#include "platform/folder_delete.h"

#include <filesystem>
// GCC 12 reports a false "may be used uninitialized" inside <regex> when
// optimising with sanitizers; the warning is about the library's own code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <stdexcept>
#include <system_error>

#include "archive/case_insensitive_path.h"
#include "common/folder_path.h"
#include "common/text.h"
#include "common/user_interface.h"
#include "platform/free_space.h"

namespace fs = std::filesystem;

namespace {
// ASCII-only upper-casing, so bytes outside 'a'..'z' compare as they are.
char Fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// '*' any run of characters, '?' any one character, letter case ignored.
bool Glob(std::string_view mask, std::string_view name) {
    // Backtracking matcher that remembers only the latest '*' (starAt) and the name position it
    // last resumed from. For example, with mask "a*c" and name "abxc", 'b' and 'x' each fail
    // against 'c', so resumeAt moves on one at a time until 'c' matches at the end.
    std::size_t m = 0, n = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starAt = m++;
            resumeAt = n;
        } else if (m < mask.size() && (mask[m] == '?' || Fold(mask[m]) == Fold(name[n]))) {
            ++m;
            ++n;
        } else if (starAt != std::string_view::npos) {
            m = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc*" takes "abc".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

constexpr unsigned kFolderAttribute = 16;
constexpr unsigned kArchiveAttribute = 32;
} // namespace

bool MatchesFileMask(std::string_view mask, std::string_view name) {
    // An empty mask takes every name, like "*".
    if (mask.empty() || mask == "*" || mask == "*.*") return true;
    if (mask.back() == '.') // "no extension": the name has no '.' at all
        return name.find('.') == std::string_view::npos && Glob(mask.substr(0, mask.size() - 1), name);
    return Glob(mask, name);
}

void ListFiles(std::string_view folder, std::string_view mask, std::string_view pattern, bool clear,
               std::vector<std::string>& list, unsigned attributes, UserInterface* ui) {
    if (clear) list.clear();
    // The expression is compiled before the folder is looked up, so an invalid pattern throws even
    // when the folder is missing.
    const std::regex expression(pattern.begin(), pattern.end(), std::regex::ECMAScript);
    const std::string real = ResolvePath(WithFolderSeparator(folder));
    if (real.empty()) return;

    std::error_code ec;
    fs::directory_iterator it(real, ec);
    if (ec) return;
    // An error while advancing stops the listing quietly; names already appended stay in `list`.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        // Dot names are always skipped, whatever the mask.
        bool take = !name.starts_with('.') && MatchesFileMask(mask, name);
        if (take && attributes != kListEverything) {
            std::error_code statError;
            const unsigned entryAttributes =
                it->is_directory(statError) ? kFolderAttribute : kArchiveAttribute;
            take = (entryAttributes & attributes) != 0;
        }
        if (take && std::regex_search(name, expression)) list.push_back(name);
        // Runs for every entry, taken or not, so long listings keep the interface responsive.
        if (ui) ui->ProcessEvents();
    }
}

std::int64_t GetFreeDiskSpace(std::string_view path) {
    return QueryFreeDiskSpace(ResolvePath(path));
}

bool FolderExists(std::string_view path) {
    return !path.empty() && FolderExistsCI(path);
}

bool ForceDirectories(std::string_view path) {
    if (path.empty()) throw std::runtime_error("Unable to create directory");
    const std::string real = ResolvePath(path);
    std::error_code ec;
    // Creation errors are not reported; the result rests only on whether the folder exists
    // afterwards.
    fs::create_directories(real, ec);
    return fs::is_directory(real, ec);
}

bool IsDeletableFolder(std::string_view folder) {
    if (folder.empty()) return false;
    const std::filesystem::path p(folder);
    // A path such as "/" or "C:\" has an empty relative part and is refused.
    if (p.relative_path().empty()) return false; // never a whole file system
    std::error_code ec;
    // symlink_status does not follow the entry, so a link to a folder is not deletable.
    return std::filesystem::is_directory(std::filesystem::symlink_status(p, ec));
}

bool DeleteFolderTree(std::string_view path) {
    std::string_view folder = path;
    // Only one trailing separator is dropped, so the check sees the folder's own name.
    if (!folder.empty() && IsFolderSeparator(folder.back())) folder.remove_suffix(1);
    if (!IsDeletableFolder(folder)) return false;
    return DeleteFolderForGood(std::string(folder));
}
