#include "platform/folder_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

bool ExchangeFolders(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
    // Older kernels and some file systems (such as vfat on a stick) have no exchange.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return false;
    throw std::system_error(errno, std::generic_category(),
                            "cannot exchange " + a.string() + " and " + b.string());
}

void FlushTree(const std::filesystem::path& folder) {
    // One syncfs costs about what `sync` of that file system costs; an fsync
    // per file forces a journal commit per file, many times slower for a
    // disk of thousands of small reports.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + folder.string());
    const int rc = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0) throw std::system_error(error, std::generic_category(), "cannot flush " + folder.string());
}
