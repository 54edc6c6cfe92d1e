#pragma once
// Name lookup in the archive without regard to letter case.
//
// The archive was born on a file system that ignores case: a label stored as
// ETYKIETA_001.TXT is found as etykieta_001.txt, and a printer that sends
// "abc 12345678" keeps using the folder ABC_12345678.007. On a file system
// that distinguishes case every lookup in the archive (exists, open, delete,
// rename, list) goes through ResolvePath first.
//
// Cost: one stat when the path exists exactly as given (the usual case); a
// directory scan only for a component that is missing as given. Only ASCII
// letters are folded; other bytes must match exactly.
#include <string>
#include <string_view>

// The real path of `path`: each component that does not exist as given is
// replaced by an existing entry of the same folder whose name differs only in
// ASCII letter case (the first in byte order when several do). From the first
// component that has no such entry on, the rest of the path is returned as
// given, so a path to a file that is about to be created keeps its case below
// the last existing folder. A trailing '/' is kept.
std::string ResolvePath(std::string_view path);

// ResolvePath(path) for a write below the archive folder `archiveDir`: throws
// std::system_error when a part of it below the archive folder is a symbolic
// link or it does not lie below the archive folder (RequireNoLinkBelow), so
// that nothing the archiver creates, writes, moves or deletes lands outside.
std::string ResolveBelowArchive(std::string_view archiveDir, std::string_view path);

// Whether a regular file / a folder exists under `path`, case ignored.
bool FileExistsCI(std::string_view path);
bool FolderExistsCI(std::string_view path);

// Deletes the file found under `path` (case ignored). Returns false when
// there is no such file; throws std::filesystem::filesystem_error when it
// exists but cannot be deleted.
bool DeleteFileCI(std::string_view path);

// Moves the file found under `from` to `to` (both resolved with case ignored,
// so an existing target that differs only in case is the one replaced).
// Throws std::filesystem::filesystem_error on failure.
void RenameFileCI(std::string_view from, std::string_view to);
