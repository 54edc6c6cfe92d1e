// The capabilities that come with the system itself, here a POSIX one.
#include "capabilities.h"

#include <sys/stat.h>

#include <cstdlib>

bool HasProcFileSystem() {
    return std::filesystem::exists("/proc/self/mountinfo");
}

bool HasPosixShell() {
    return std::system(nullptr) != 0;
}

bool MakeFifo(const std::filesystem::path& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}
