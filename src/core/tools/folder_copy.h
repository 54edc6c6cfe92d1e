#pragma once
// File work of the copy tools: deleting and copying whole folders, and
// copying one stored disk folder without the part files at its top.
//
// All of it runs on the calling thread. Paths of any length are accepted.
#include <filesystem>
#include <string>
#include <string_view>

class UserInterface;

// Whether `inner` is `outer` or lies below it, both made absolute and
// normalised with the symlinks of their existing parts followed. A path that
// cannot be resolved counts as inside: the copies refuse rather than risk
// writing into, or deleting, their own source.
bool IsSameOrInside(const std::filesystem::path& inner, const std::filesystem::path& outer);

// Deletes the folder `path` (one trailing '/' is dropped) with all it holds,
// for good. Not silent: `ui->Confirm` is asked first and a refusal - or no
// `ui` to ask - is a failure. Returns true on success; false for an empty
// path, a filesystem root, a missing folder, a refusal or any error.
bool ShellDeleteFolder(std::string_view path, bool silent, UserInterface* ui = nullptr);

// Copies the folder `source` with its whole tree. When `target` does not
// exist it is created, with any missing folders above it, and receives the
// content of `source`; when it exists as a folder, `source` is copied into it
// under its own name (as the shell's copy does). Existing files are replaced.
// Not silent: `ui->Progress` is told of every file copied and may cancel.
// Returns true on success; false for an empty path, a missing source, a target
// inside the source, a cancel or any error. One trailing '/' is dropped from
// each path.
bool ShellCopyFolder(std::string_view source, std::string_view target, bool silent,
                     UserInterface* ui = nullptr);

// Copies one disk folder to `target`:
//  1. checks before anything is created or deleted: the source must be a
//     folder (not a link to one), and the place of the copy (3.) must be
//     neither the source, inside it, nor hold it - else "Zawartość dysku nie
//     została skopiowana.";
//  2. the part files at the top of `source` and their key files
//     (ListPartFiles, PartFileKeyName) are left out of the copy; the source
//     is never changed, so a report still arriving there loses nothing;
//  3. creates `target` with its missing parents ("Nieudana próba utworzenia
//     folderu " + target on failure); the place of the copy is `target`
//     followed by the path of `source` below the root of its drive:
//     `driveRoot` when given (the mount point of a card), else the mount point
//     of the file system holding `source`. A card at /media/sd holding
//     ABC_12345678.001 copied into /srv/archive/ lands in
//     /srv/archive/ABC_12345678.001/; /srv/archive/ABC_12345678.001 on the
//     root file system copied to /media/usb lands in
//     /media/usb/srv/archive/ABC_12345678.001/;
//  4. replacing an earlier copy there needs ui.Confirm ("Nieudana próba
//     wyczyścienia folderu." on a refusal);
//  5. copies as a transaction, telling ui.CopyProgress after each file
//     ("Zawartość dysku nie została skopiowana." on failure or cancel, with a
//     second line naming a symbolic link or special file of the source, which
//     is never copied). The copy is built in a dot-named staging folder beside
//     the place, the part files at the top of the earlier copy are carried
//     over (a live report of the printer's current disk), everything is
//     flushed to the disk, and the copy is renamed into place; only then is
//     the earlier copy deleted. Whatever happens, the place holds either the
//     whole earlier copy or the whole new one. Leftovers of a copy that was
//     cut off beside the place are removed first.
// Messages go to ui.ShowError. Returns true when the copy was made. An empty
// target throws std::runtime_error("Unable to create directory").
bool CopyDiskFolder(std::string_view source, std::string_view target, UserInterface& ui,
                    std::string_view driveRoot = {});
