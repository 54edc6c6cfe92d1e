/*
 * Forms the single-instance record's name and its lock file path from the key.
 */
#include "platform/instance_record.h"

std::string InstanceRecordName(std::string_view key) {
    std::string name;
    // For example, key "a|b|c" gives "abc", and InstanceLockFile then names "abc.lock".
    for (char c : key)
        if (c != '|') name += c;
    return name;
}

std::filesystem::path InstanceLockFile(std::string_view key, const std::filesystem::path& lockFolder) {
    return (lockFolder.empty() ? std::filesystem::path(".") : lockFolder) /
           (InstanceRecordName(key) + ".lock");
}
