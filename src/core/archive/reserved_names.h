#pragma once
// Names of the folders of a copy that is being built or put into place, beside
// its place (for a card copied into the archive: at the archive's top, beside
// the archive's lock file, archive_lock.h). Copies leave them out; `verify`
// reports them as leftovers of a copy that was cut off.
#include <filesystem>
#include <string>
#include <string_view>

// A copy is built in "<prefix-staging><name>.<process>" beside its place
// <name>; the earlier copy it replaces is moved to "<prefix-retired><name>.<process>"
// until it is deleted. Both are dot-names: hidden, and never a disk folder.
inline constexpr std::string_view kCopyStagingPrefix = ".brantovel-copy-";
inline constexpr std::string_view kCopyRetiredPrefix = ".brantovel-old-";

// Whether `name` is a copy's staging or retired folder.
inline bool IsCopyLeftoverName(std::string_view name) {
    return name.starts_with(kCopyStagingPrefix) || name.starts_with(kCopyRetiredPrefix);
}

// The place name a staging or retired folder stands for ("ABC_12345678.007"
// for ".brantovel-old-ABC_12345678.007.4711"); empty for any other name.
inline std::string CopyLeftoverPlaceName(std::string_view name) {
    std::string_view rest;
    if (name.starts_with(kCopyStagingPrefix))
        rest = name.substr(kCopyStagingPrefix.size());
    else if (name.starts_with(kCopyRetiredPrefix))
        rest = name.substr(kCopyRetiredPrefix.size());
    else
        return {};
    const std::size_t dot = rest.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(rest.substr(0, dot));
}

// Clears the leftovers of copies that were cut off in `folder`: staging
// folders go; an earlier copy that was moved aside (where two names cannot be
// exchanged in one step) and whose place is empty goes back to its place,
// else it goes too. What will not go stays, for `verify` to report and the
// next call to try again. Only call it where no copy into `folder` can be
// running (the archive's lock held, or within the copy itself).
void RemoveCopyLeftovers(const std::filesystem::path& folder);
