// Windows has no exchange of two names: the caller renames in two steps.
// NTFS journals its folders, so flushing a tree is flushing its files.
#include "platform/folder_swap.h"

#include "platform/file_sync.h"

#include <system_error>

bool ExchangeFolders(const std::filesystem::path&, const std::filesystem::path&) {
    return false;
}

void FlushTree(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, ec);
    if (ec) throw std::system_error(ec, "cannot list " + folder.string());
    for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) throw std::system_error(ec, "cannot list " + folder.string());
        if (it->is_regular_file(ec)) FlushFile(it->path());
    }
    if (ec) throw std::system_error(ec, "cannot list " + folder.string());
}
