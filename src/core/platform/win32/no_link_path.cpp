// Windows: each part below the root is looked at in turn, and a reparse point
// (a symbolic link or a junction) is refused.
#include "platform/no_link_path.h"

#include <windows.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {
[[noreturn]] void Refuse(int error, const fs::path& path, const char* why) {
    throw std::system_error(error, std::generic_category(), path.string() + ": " + why);
}
} // namespace

void RequireNoLinkBelow(const fs::path& root, const fs::path& path) {
    const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty()) Refuse(EXDEV, path, "not inside the archive folder");
    if (relative == ".") return; // the archive folder itself
    fs::path walked = root;
    std::size_t left = static_cast<std::size_t>(std::distance(relative.begin(), relative.end()));
    for (const fs::path& part : relative) {
        --left;
        if (part.empty() || part == ".") continue;
        if (part == "..") Refuse(EXDEV, path, "not inside the archive folder");
        walked /= part;
        const DWORD attributes = ::GetFileAttributesW(walked.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return; // the rest is still to be created
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) Refuse(ELOOP, path, "leads through a link");
        if (left == 0) {
            if (attributes & FILE_ATTRIBUTE_DEVICE)
                Refuse(EINVAL, path, "is neither a regular file nor a folder");
            return;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) Refuse(ENOTDIR, path, "a part of it is not a folder");
    }
}
