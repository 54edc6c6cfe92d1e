#pragma once
// Opening a file for reading through the C library, with a path in the
// system's own form (wide on Windows, so that any name opens), and reading a
// small file whole without ever waiting on a FIFO or reading a device.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// Like std::fopen(path, "rb"); nullptr with errno set on failure.
std::FILE* OpenFileForReading(const std::filesystem::path& path);

// A file that ReadSmallRegularFile will not read; the message gives the reason
// without the path (the caller names the file as its user knows it).
class EUnreadableFile : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole content of the regular file at `path`, or nothing when no file is
// there. A path that is no regular file (a FIFO, a device such as /dev/zero),
// a file of more than `maxBytes` bytes, or a failure to open or read throws
// EUnreadableFile.
std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// Like OpenFileForReading, but only for a regular file, and never through a
// symbolic link (on Windows: a reparse point) as the last part of the path: a
// link, a device or a FIFO found in an archive being checked must not make the
// checker leave the archive, hang or read without end. nullptr with errno set
// on failure (ELOOP for a link, EINVAL for a file that is not regular).
std::FILE* OpenRegularFileForReading(const std::filesystem::path& path);
