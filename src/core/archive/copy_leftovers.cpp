/*
 * Clears a folder of the copy tools' leftover entries. All names are gathered before anything
 * changes, so the folder is not modified while it is being iterated. A retired entry is moved back
 * to its place name when nothing stands there. Any other leftover is removed whole, and every
 * error is ignored.
 */
#include "archive/reserved_names.h"

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

void RemoveCopyLeftovers(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsCopyLeftoverName(it->path().filename().string())) leftovers.push_back(it->path());
    for (const fs::path& leftover : leftovers) {
        const std::string name = leftover.filename().string();
        const std::string placeName = CopyLeftoverPlaceName(name);
        if (name.starts_with(kCopyRetiredPrefix) && !placeName.empty() &&
            !fs::exists(fs::symlink_status(folder / placeName, ec))) {
            // A failed rename falls through to removal, so the leftover never stays.
            fs::rename(leftover, folder / placeName, ec);
            if (!ec) continue;
        }
        fs::remove_all(leftover, ec);
    }
}
