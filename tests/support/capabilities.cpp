/*
 * Probes the file system by making small files and links in the given folder, checking how they
 * behave, and removing them again; the filesystem calls report failures through a std::error_code,
 * so a probe does not throw. The UTF-8 check only compares two path values.
 */
#include "capabilities.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

bool FileNamesAreCaseSensitive(const fs::path& folder) {
    const fs::path probe = folder / ".case-probe";
    std::ofstream(probe).put('x');
    std::error_code error;
    // The probe is written in lower case and looked up in upper case; if the upper-case name finds
    // it, the folder ignores case.
    const bool sensitive = !fs::exists(folder / ".CASE-PROBE", error);
    fs::remove(probe, error);
    return sensitive;
}

bool CanLinkFolders(const fs::path& folder) {
    const fs::path target = folder / ".link-probe-target";
    const fs::path link = folder / ".link-probe";
    std::error_code error;
    fs::create_directories(target, error);
    std::ofstream(target / "inside").put('x');
    // The link holds only the target's bare name, so it resolves within the same folder; `error`
    // is tested right after this call, before symlink_status reuses it.
    fs::create_directory_symlink(target.filename(), link, error);
    const bool works =
        !error && fs::is_symlink(fs::symlink_status(link, error)) && fs::exists(link / "inside");
    fs::remove(link, error);
    fs::remove_all(target, error);
    return works;
}

bool NarrowFileNamesAreUtf8() {
    // The two bytes are the UTF-8 form of the u8 literal's letter; the paths are equal only where
    // narrow names are read as UTF-8.
    return fs::path(std::string("\xC5\xBC")) == fs::path(std::u8string(u8"\u017C"));
}
