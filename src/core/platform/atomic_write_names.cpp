// The names of the temporary files of atomic writes: how they are formed, how
// they are recognised, and the clean-up of those a crash left.
#include "platform/atomic_write_names.h"

#include "platform/file_sync.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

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

} // namespace

// A name beside the target that no other writer picks: a per-process random
// part and a counter; the file is created exclusively all the same.
std::filesystem::path AtomicWriteTemporaryName(const std::filesystem::path& target) {
    static std::atomic<unsigned long long> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%016llx%llu.tmp", ProcessPart(), counter.fetch_add(1));
    std::filesystem::path name = target;
    name += suffix;
    return name;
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

namespace {
// The temporary files of atomic writes of `target` that other processes left.
std::vector<std::filesystem::path> LeftoversOf(const std::filesystem::path& target) {
    char own[kProcessDigits + 1];
    std::snprintf(own, sizeof own, "%016llx", ProcessPart());
    const std::string prefix = target.filename().string() + ".";
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::vector<std::filesystem::path> leftovers;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto part = ProcessPartOf(name);
        // The name is the target's, a dot, then the process part: nothing else.
        if (!part || *part == own || name.compare(0, prefix.size(), prefix) != 0 ||
            name.find('.', prefix.size()) != name.size() - kTemporaryEnd.size())
            continue;
        if (it->is_regular_file(ec)) leftovers.push_back(it->path());
        ec.clear();
    }
    return leftovers;
}
} // namespace

std::size_t RemoveAtomicWriteLeftoversOf(const std::filesystem::path& target) {
    std::size_t removed = 0;
    std::error_code ec;
    for (const auto& file : LeftoversOf(target))
        if (std::filesystem::remove(file, ec)) ++removed;
    return removed;
}

bool HasAtomicWriteLeftoversOf(const std::filesystem::path& target) {
    return !LeftoversOf(target).empty();
}
