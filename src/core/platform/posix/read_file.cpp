/*
 * Reads files either whole into a string with a size cap or as a stdio stream, each refusing
 * anything that is not a regular file. Both open with O_NONBLOCK so a FIFO cannot block the open,
 * then check the type with fstat on the open descriptor, so the checked file is the one read.
 * ReadSmallRegularFile throws EUnreadableFile; OpenRegularFileForReading returns nullptr with
 * errno set.
 */
#include "platform/read_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Plain fopen: follows links and opens any file type, unlike OpenRegularFileForReading.
std::FILE* OpenFileForReading(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "rb");
}

namespace {
[[noreturn]] void Fail(const std::string& what, int error) {
    throw EUnreadableFile(what + ": " + std::strerror(error));
}

// Closes the descriptor on every exit from ReadSmallRegularFile, each throw included.
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};
} // namespace

// Returns nullopt only when the file does not exist; every other failure throws.
std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        Fail("cannot open", errno);
    }
    FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) Fail("cannot look at", errno);
    if (!S_ISREG(st.st_mode)) throw EUnreadableFile("not a regular file");
    // Refused before any read: with maxBytes 100, a 101-byte file throws here.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        throw EUnreadableFile("larger than " + std::to_string(maxBytes) + " bytes");
    // The size is checked again while reading: the file may grow meanwhile.
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot read", errno);
        }
        if (n == 0) break;
        // A file that grew past maxBytes after fstat is refused rather than cut short.
        if (content.size() + static_cast<std::size_t>(n) > maxBytes)
            throw EUnreadableFile("larger than " + std::to_string(maxBytes) + " bytes");
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

std::FILE* OpenRegularFileForReading(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // errno still holds open's error for the caller.
    if (fd < 0) return nullptr;
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        // A file that is not regular reports EINVAL; errno is saved because close may change it.
        const int error = known ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the FILE owns fd, and fclose closes it.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}
