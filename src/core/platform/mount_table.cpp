// The mount table's text (Linux's mountinfo), read the same on every system so
// that its parsing is checked everywhere.
#include "platform/volumes.h"

#include <sstream>

namespace {
// Mount points in mountinfo escape blanks, tabs, newlines and backslashes as
// three octal digits after a backslash.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool IsSameOrBelow(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view mountinfo) {
    std::vector<MountEntry> entries;
    std::istringstream lines{std::string(mountinfo)};
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mount-point options ...
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
        MountEntry entry;
        char colon = 0;
        std::istringstream numbers(device);
        if (!(numbers >> entry.Major >> colon >> entry.Minor) || colon != ':') continue;
        entry.MountPoint = Unescape(mountPoint);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string MountPointFromTable(std::string_view mountinfo, const std::string& path) {
    std::string best = "/";
    for (const MountEntry& mount : ParseMountInfo(mountinfo))
        if (mount.MountPoint.size() > best.size() && IsSameOrBelow(path, mount.MountPoint))
            best = mount.MountPoint;
    return best;
}
