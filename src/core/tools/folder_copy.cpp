#include "tools/folder_copy.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "archive/archive_listing.h"
#include "archive/case_insensitive_path.h"
#include "archive/part_files.h"
#include "common/text.h"
#include "common/user_interface.h"

namespace fs = std::filesystem;

namespace {
std::string DropTrailingSlash(std::string_view path) {
    std::string out(path);
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

// Whether `inner` is `outer` or lies below it (both made absolute and
// normalised, symlinks in existing parts followed).
bool IsSameOrInside(const fs::path& inner, const fs::path& outer) {
    std::error_code innerError, outerError;
    const fs::path a = fs::weakly_canonical(inner, innerError);
    const fs::path b = fs::weakly_canonical(outer, outerError);
    if (innerError || outerError) return false;
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue; // trailing separator element
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

std::uint64_t CountFiles(const fs::path& folder) {
    std::uint64_t count = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory(ec)) ++count;
    return count;
}

// Copies the content of `from` into the existing folder `to`, tree kept.
bool CopyTree(const fs::path& from, const fs::path& to, bool silent, UserInterface* ui) {
    const std::uint64_t total = silent || !ui ? 0 : CountFiles(from);
    std::uint64_t done = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(from, ec);
    if (ec) return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        const fs::path destination = to / fs::relative(it->path(), from, ec);
        if (ec) return false;
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return false;
        if (fs::is_directory(status)) {
            fs::create_directories(destination, ec);
        } else {
            fs::copy(it->path(), destination,
                     fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks, ec);
            if (!ec && !silent && ui && !ui->Progress(it->path().filename().string(), ++done, total))
                return false;
        }
        if (ec) return false;
    }
    return !ec;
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
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return false;
    fs::path destination(to);
    if (fs::is_directory(destination, ec)) destination /= fs::path(from).filename();
    if (IsSameOrInside(destination, from)) return false; // would copy into itself without end
    fs::create_directories(destination, ec);
    if (ec || !fs::is_directory(destination, ec)) return false;
    return CopyTree(from, destination, silent, ui);
}

bool CopyDiskFolder(std::string_view sourceFolder, std::string_view targetFolder, UserInterface& ui) {
    // The archive is looked up without regard to letter case: the folders are
    // the ones on disk, whatever case the caller wrote them in.
    const std::string source = ResolvePath(AddLastChar(sourceFolder, '/'));

    // Part files are not part of the stored disk; one that will not go is left
    // where it is and the copy goes on.
    ClearPartFiles(source, {}, &ui);

    const std::string target = AddLastChar(targetFolder, '/');
    if (!FolderExists(target) && !ForceDirectories(target)) {
        ui.ShowError("Nieudana próba utworzenia folderu " + target);
        return false;
    }

    const std::string place = ResolvePath(target + fs::path(source).relative_path().string());
    if (IsSameOrInside(place, source) || IsSameOrInside(source, place)) {
        ui.ShowError("Zawartość dysku nie została skopiowana.");
        return false;
    }
    if (FolderExists(place) && !ShellDeleteFolder(place, false, &ui)) {
        ui.ShowError("Nieudana próba wyczyścienia folderu.");
        return false;
    }
    if (!ShellCopyFolder(source, place, false, &ui)) {
        ui.ShowError("Zawartość dysku nie została skopiowana.");
        return false;
    }
    return true;
}
