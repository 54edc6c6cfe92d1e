/*
 * Finds and removes the part files at the top of a disk folder. ListPartFiles gets their names
 * through ListFiles with the part-file mask and pattern. ClearPartFiles deletes each file it
 * finds, together with the key file whose name PartFileKeyName derives.
 */
#include "archive/part_files.h"

#include "archive/archive_listing.h"
#include "archive/case_insensitive_path.h"
#include "common/folder_path.h"
#include "common/text.h"

#include <filesystem>
#include <system_error>
#include <vector>

std::string PartFileKeyName(std::string_view partFileName) {
    return std::string(Utf8Prefix(partFileName, 5)) + "skt";
}

std::vector<std::string> ListPartFiles(std::string_view diskDir, UserInterface* ui) {
    std::vector<std::string> names;
    ListFiles(diskDir, kPartFileMask, kPartFilePattern, true, names, kListEverything, ui);
    return names;
}

void ClearPartFiles(std::string_view diskDir, const std::string& keep) {
    const std::string folder = ResolvePath(WithFolderSeparator(diskDir));
    for (const std::string& name : ListPartFiles(folder)) {
        const std::string path = folder + name;
        std::error_code ec;
        // If `keep` does not exist, equivalent reports false through `ec` instead of throwing, so
        // the part file is deleted.
        const bool kept = !keep.empty() && std::filesystem::equivalent(path, keep, ec);
        try {
            if (!kept) DeleteFileCI(path);
        } catch (const std::exception&) {
            // It stays; its key file goes all the same.
        }
        try {
            DeleteFileCI(folder + PartFileKeyName(name));
        } catch (const std::exception&) {
        }
    }
}
