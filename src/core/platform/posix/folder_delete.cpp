/*
 * Deletes a folder with everything below it; a missing folder counts as success.
 */
#include "platform/folder_delete.h"

#include <filesystem>
#include <system_error>

bool DeleteFolderForGood(const std::string& folder) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(folder), ec);
    return !ec;
}
