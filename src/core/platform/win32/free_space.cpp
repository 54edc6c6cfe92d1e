/*
 * Reports the bytes free to the calling user at a path, or -1 for an empty path or a failed query.
 */
#include "platform/free_space.h"

#include "win32_error.h"

#include <windows.h>

#include <limits>

std::int64_t QueryFreeDiskSpace(const std::string& path) {
    if (path.empty()) return -1;
    ULARGE_INTEGER availableToCaller{}, total{}, free{};
    if (!::GetDiskFreeSpaceExW(Widen(path).c_str(), &availableToCaller, &total, &free)) return -1;
    // Clamped, because a count above the int64 maximum would turn negative when cast.
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    const unsigned long long bytes = availableToCaller.QuadPart;
    return static_cast<std::int64_t>(bytes > kMax ? kMax : bytes);
}
