#pragma once
// Part files: the report files (and 9999.txt) that lie at the top of a disk
// folder only while a report is arriving. They are not part of the stored disk:
// writing the disk key file clears them away, and a disk copy leaves them out.
#include <string>
#include <string_view>
#include <vector>

class UserInterface;

// The names ListFiles takes as part files ("*.txt" and this pattern, searched
// anywhere in the name): "0003.txt", "9999.TXT", also "notes 2011.txt".
inline constexpr std::string_view kPartFileMask = "*.txt";
inline constexpr std::string_view kPartFilePattern = "[0-9]{4}.[t,T][x,X][t,T]";

// The key file beside a part file: its first five characters (not bytes: a
// letter such as "ż" is one character) followed by "skt" - "0003.skt" for
// "0003.txt".
std::string PartFileKeyName(std::string_view partFileName);

// The bare names of the part files at the top of `diskDir` (found with letter
// case ignored). `ui`, when given, has its ProcessEvents run while the folder
// is listed.
std::vector<std::string> ListPartFiles(std::string_view diskDir, UserInterface* ui = nullptr);

// Deletes the part files at the top of `diskDir` with their key files. Each
// deletion stands alone: a part file that will not go (a folder of such a
// name, or `keep` - the report file held open as the current one - when not
// empty) stays, while its key file still goes.
void ClearPartFiles(std::string_view diskDir, const std::string& keep = {});
