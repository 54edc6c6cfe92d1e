#pragma once
// The copy tools' own rule for a disk folder (ABC_12345678.007): the pattern
// with which the copy disk and copy SD card models list disk folders. It is
// looser than the archive's rule (IsDiskFolderName in archive/archive_names.h):
// the search is not anchored, so a name holding such a text anywhere counts,
// and only upper-case prefixes are found. Only the copy tools use it; every
// other part of the program recognises names with archive_names.
inline constexpr const char* kDiskFolderPattern = "[A-Z]{3}_[0-9]{8}\\.[0-9]{3}";
