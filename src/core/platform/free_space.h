#pragma once
// Free space of a volume.
#include <cstdint>
#include <string>

// Bytes available to the calling user on the volume that holds `path`;
// -1 when the query fails (for instance because the path does not exist).
std::int64_t QueryFreeDiskSpace(const std::string& path);
