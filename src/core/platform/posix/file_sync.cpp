#include "platform/file_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

void SyncPath(const std::filesystem::path& path, int flags, const char* what) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path.string());
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int syncError = rc != 0 ? errno : 0;
    ::close(fd); // after fsync the close has nothing left to lose
    if (syncError != 0)
        throw std::system_error(syncError, std::generic_category(), std::string("fsync ") + path.string());
}

[[noreturn]] void ThrowErrno(const std::string& what, const std::filesystem::path& p) {
    throw std::system_error(errno, std::generic_category(), what + " " + p.string());
}

unsigned long long ProcessPart() {
    static const unsigned long long part = [] {
        std::random_device rd;
        return (static_cast<unsigned long long>(rd()) << 32) ^ rd();
    }();
    return part;
}

constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kProcessDigits = 16;

// The process part of a temporary file's name, when the name is one.
std::optional<std::string_view> ProcessPartOf(std::string_view name) {
    if (name.size() <= kTemporaryEnd.size() ||
        name.substr(name.size() - kTemporaryEnd.size()) != kTemporaryEnd)
        return std::nullopt;
    name.remove_suffix(kTemporaryEnd.size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view tail = name.substr(dot + 1); // hex process part, then the counter
    if (tail.size() <= kProcessDigits) return std::nullopt;
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!std::all_of(tail.begin(), tail.begin() + kProcessDigits, isHex) ||
        !std::all_of(tail.begin() + kProcessDigits, tail.end(), isDigit))
        return std::nullopt;
    return tail.substr(0, kProcessDigits);
}

// A name beside the target that no other writer picks: a per-process random
// part and a counter; the file is created exclusively all the same.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target) {
    static std::atomic<unsigned long long> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%016llx%llu.tmp", ProcessPart(), counter.fetch_add(1));
    std::filesystem::path name = target;
    name += suffix;
    return name;
}

void WriteAll(int fd, std::string_view content, const std::filesystem::path& p) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot write", p);
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

void ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content) {
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

    const std::filesystem::path temp = TemporaryNameFor(target);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) ThrowErrno("cannot create", temp);
    try {
        WriteAll(fd, content, temp);
        if (::fchmod(fd, mode) != 0) ThrowErrno("cannot set the permissions of", temp);
        if (::fsync(fd) != 0) ThrowErrno("cannot flush", temp);
        if (::close(fd) != 0) {
            fd = -1;
            ThrowErrno("cannot close", temp);
        }
        fd = -1;
        if (::rename(temp.c_str(), target.c_str()) != 0) ThrowErrno("cannot replace", target);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    // The rename itself becomes lasting only when the folder is flushed.
    FlushFolder(target.parent_path());
}

void FlushFile(const std::filesystem::path& path) {
    SyncPath(path, O_RDONLY, "cannot open for fsync");
}

void FlushFolder(const std::filesystem::path& path) {
    SyncPath(path.empty() ? std::filesystem::path(".") : path, O_RDONLY | O_DIRECTORY,
             "cannot open folder for fsync");
}

bool IsAtomicWriteTemporary(std::string_view fileName) {
    return ProcessPartOf(fileName).has_value();
}

std::size_t RemoveAtomicWriteLeftovers(const std::filesystem::path& folder) {
    char own[kProcessDigits + 1];
    std::snprintf(own, sizeof own, "%016llx", ProcessPart());
    std::vector<std::filesystem::path> leftovers;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto part = ProcessPartOf(name);
        if (part && *part != own && it->is_regular_file(ec)) leftovers.push_back(it->path());
        ec.clear();
    }
    std::size_t removed = 0;
    for (const auto& file : leftovers)
        if (std::filesystem::remove(file, ec)) ++removed;
    return removed;
}
