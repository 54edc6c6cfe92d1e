#pragma once
// Keeping the archiver's writes inside its archive folder: nothing below the
// archive folder may be a symbolic link (on Windows: a reparse point), or a
// write could land anywhere the link points - a card copied with a link
// `2024 -> /outside`, or a link planted by whoever can write the archive.
// The archive folder itself may be reached through links; only what lies
// below it is checked.
#include <filesystem>

// Throws std::system_error unless every existing part of `path` below
// `root` is a real folder (the last part may also be a regular file or be
// missing, to be created): ELOOP for a symbolic link, ENOTDIR or EINVAL for
// something else, EXDEV when `path` does not lie below `root`. Where the
// kernel offers it, the folders are resolved in one step that refuses every
// link below `root` (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS); else
// part by part, each opened without following a link.
void RequireNoLinkBelow(const std::filesystem::path& root, const std::filesystem::path& path);
