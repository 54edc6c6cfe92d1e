// The capabilities that come with the system itself, here Windows: no /proc,
// a command interpreter that is not a POSIX shell, no FIFOs in the file system.
#include "capabilities.h"

bool HasProcFileSystem() {
    return false;
}

bool HasPosixShell() {
    return false;
}

bool MakeFifo(const std::filesystem::path&) {
    return false;
}
