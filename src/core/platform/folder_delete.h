#pragma once
// Deleting a folder with everything below it, for good (never to a recycle
// bin), without asking: the caller has asked already where a person must
// agree. On Windows the shell's file operation does it (FO_DELETE, silent:
// FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI).
#include <string>

// Returns whether the folder is gone; false on any failure (part of the tree
// may then be gone already).
bool DeleteFolderForGood(const std::string& folder);
