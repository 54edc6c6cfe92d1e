/*
 * Gives a folder path a trailing separator through AddLastChar, keeping an existing Windows one.
 */
#include "common/folder_path.h"

#include "common/text.h"

std::string WithFolderSeparator(std::string_view folder) {
    std::string out(folder);
    if constexpr (kFolderSeparator == '\\') {
        // Only the '/' goes, so AddLastChar keeps the backslash.
        if (out.ends_with("\\/")) out.pop_back();
        if (out.ends_with('/')) return out; // Windows takes either separator
    }
    return AddLastChar(out, kFolderSeparator);
}
