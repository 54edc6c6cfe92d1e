#pragma once
// Listing of archive folders and the few folder operations the handlers,
// jobs and copy tools need. Every lookup ignores letter case (see
// case_insensitive_path.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class UserInterface;

// Attribute filters of ListFiles.
constexpr unsigned kListFolders = 16;     // folders only, hidden ones left out
constexpr unsigned kListEverything = 511; // every entry, folders included

// Appends to `list` the bare names of the entries of `folder` (a '/' is added
// when missing; the folder is found with case ignored) that
//  - do not begin with "." (hidden entries),
//  - match `mask` as the Windows file system does: '*' and '?' wildcards,
//    letter case ignored, "*.*" (or "*") takes every name, and a mask ending
//    in "." takes only names without an extension ("*." = names without '.');
//  - pass the attribute filter: 511 takes every entry; otherwise an entry
//    counts as attribute 16 when it is a folder and 32 (archive) otherwise,
//    and is taken when it shares a bit with `attributes`;
//  - contain a match of the ECMAScript regular expression `pattern`, searched
//    anywhere in the name with case respected (an empty pattern takes all).
// `clear` empties the list first. Names come in the order the file system
// returns them. A missing folder adds nothing. When `ui` is given its
// ProcessEvents runs after each entry. An invalid pattern throws
// std::regex_error.
void ListFiles(std::string_view folder, std::string_view mask, std::string_view pattern, bool clear,
               std::vector<std::string>& list, unsigned attributes, UserInterface* ui = nullptr);

// Bytes free to the calling user on the volume holding `path` (found with
// case ignored); -1 when the query fails.
std::int64_t GetFreeDiskSpace(std::string_view path);

// Whether `path` names an existing folder (case ignored).
bool FolderExists(std::string_view path);

// Creates the folder `path` with every missing folder above it, reusing
// existing folders whose names differ only in letter case. True when the
// folder exists afterwards. An empty path throws
// std::runtime_error("Unable to create directory").
bool ForceDirectories(std::string_view path);

// Whether `folder` (no trailing '/') may be deleted whole: not empty, not a
// file system root, and an existing folder itself (not a link to one).
bool IsDeletableFolder(std::string_view folder);
// Deletes the folder `path` (one trailing '/' is dropped) with all it holds,
// for good, without asking. False when IsDeletableFolder fails or on any error.
bool DeleteFolderTree(std::string_view path);

// Whether a Windows-style file mask matches a name (see ListFiles).
bool MatchesFileMask(std::string_view mask, std::string_view name);
