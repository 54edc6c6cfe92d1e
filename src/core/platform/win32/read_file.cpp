/*
 * Opens files for reading in binary mode through the C library with wide paths.
 * ReadSmallRegularFile reads a whole file up to a limit. OpenRegularFileForReading refuses links,
 * folders and devices before opening.
 */
#include "platform/read_file.h"

#include <windows.h>

#include <cerrno>
#include <system_error>

std::FILE* OpenFileForReading(const std::filesystem::path& path) {
    return _wfopen(path.c_str(), L"rb");
}

std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A status error leaves the status as not found, so an unreachable file also yields nullopt.
    // Other problems throw EUnreadableFile.
    if (!std::filesystem::exists(status)) return std::nullopt;
    if (!std::filesystem::is_regular_file(status)) throw EUnreadableFile("not a regular file");
    std::FILE* file = OpenFileForReading(path);
    if (!file) throw EUnreadableFile("cannot open");
    std::string content;
    char buffer[16384];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Checked before appending, so content never exceeds maxBytes. With maxBytes 20000, reads
        // of 16384 and 3616 bytes pass, and one more byte throws.
        if (content.size() + n > maxBytes) {
            std::fclose(file);
            throw EUnreadableFile("larger than " + std::to_string(maxBytes) + " bytes");
        }
        content.append(buffer, n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw EUnreadableFile("cannot read");
    return content;
}

std::FILE* OpenRegularFileForReading(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // When the attributes cannot be read, _wfopen runs anyway and sets its own errno.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            errno = ELOOP;
            return nullptr;
        }
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
            errno = EINVAL;
            return nullptr;
        }
    }
    return OpenFileForReading(path);
}
