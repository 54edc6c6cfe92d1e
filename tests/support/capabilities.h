#pragma once
// What the system under the tests offers. A test that needs something the
// system lacks skips itself and says what it needs (GTEST_SKIP), so that every
// build keeps one list of tests: the Windows build's tests under Wine lack
// several of these.
#include <filesystem>

// Two names that differ only in letter case name two files in `folder`.
bool FileNamesAreCaseSensitive(const std::filesystem::path& folder);

// A symbolic link to a folder can be made in `folder` and is followed.
bool CanLinkFolders(const std::filesystem::path& folder);

// Linux's /proc: the mount table of the process and files that report no size.
bool HasProcFileSystem();

// Commands given to popen and system run in a POSIX shell ('...' quoting, 2>&1).
bool HasPosixShell();

// Makes a FIFO at `path`; false where the system has none.
bool MakeFifo(const std::filesystem::path& path);

// Narrow (char) file names are read as UTF-8, as the archive's tests write
// them ("żółw.txt"); Windows' C library reads them in its ANSI code page.
bool NarrowFileNamesAreUtf8();
