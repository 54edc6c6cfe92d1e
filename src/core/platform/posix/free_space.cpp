/*
 * Reports the bytes free to unprivileged users at a path, or -1 for an empty path or a failed
 * statvfs.
 */
#include "platform/free_space.h"

#include <sys/statvfs.h>

#include <limits>

std::int64_t QueryFreeDiskSpace(const std::string& path) {
    if (path.empty()) return -1;
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) return -1;
    // Blocks free to unprivileged users, in fragment-size units.
    const unsigned long long bytes =
        static_cast<unsigned long long>(info.f_bavail) * static_cast<unsigned long long>(info.f_frsize);
    // The product is clamped to the largest int64, so the cast never turns negative.
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(bytes > kMax ? kMax : bytes);
}
