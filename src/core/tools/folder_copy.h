#pragma once
// File work of the copy tools: deleting and copying whole folders, and
// copying one stored disk folder after discarding the part files at its top.
//
// All of it runs on the calling thread. Paths of any length are accepted.
#include <string>
#include <string_view>

class UserInterface;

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
//  1. deletes the part files at the top of `source` with their key files
//     (ClearPartFiles);
//  2. creates `target` with its missing parents ("Nieudana próba utworzenia
//     folderu " + target on failure);
//  3. the place of the copy is `target` followed by the source path without
//     its root '/' (the drive root on Windows): /media/sd/ABC_12345678.001/
//     into /home/u/Archive/ goes to /home/u/Archive/media/sd/ABC_12345678.001/;
//  4. an existing place is deleted after ui.Confirm ("Nieudana próba
//     wyczyścienia folderu." on failure);
//  5. copies ("Zawartość dysku nie została skopiowana." on failure).
// Messages go to ui.ShowError. A place that is the source itself or lies
// inside it (or holds it) is refused with the copy failure message before
// anything is deleted there, so a copy can never destroy its own source.
// Returns true when the copy was made. An empty target throws
// std::runtime_error("Unable to create directory") (after step 1).
bool CopyDiskFolder(std::string_view source, std::string_view target, UserInterface& ui);
