#include "archive/report_listing.h"

#include "archive/archive_listing.h"
#include "archive/archive_names.h"
#include "archive/case_insensitive_path.h"
#include "common/folder_path.h"
#include "common/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

struct DateTexts {
    std::string Year, YearMonth, YearMonthDay;
};

DateTexts TextsOf(const TQor_Date& date) {
    char year[16], yearMonth[24], full[32];
    std::snprintf(year, sizeof year, "%.4d", static_cast<int>(date.Year));
    std::snprintf(yearMonth, sizeof yearMonth, "%.4d%.2d", static_cast<int>(date.Year),
                  static_cast<int>(date.Month));
    std::snprintf(full, sizeof full, "%.4d%.2d%.2d", static_cast<int>(date.Year),
                  static_cast<int>(date.Month), static_cast<int>(date.Day));
    return {year, yearMonth, full};
}

// Ordinal comparison, both ends included.
bool Between(const std::string& text, const std::string& first, const std::string& last) {
    return first <= text && text <= last;
}

// The entries of a folder found in the tree (so its path is real already) as
// ListFiles takes them - names not beginning with "." that match `mask`,
// folders or other entries - without its per-call pattern and name lookup:
// a disk has some hundreds of dated folders.
std::vector<std::string> Entries(const std::string& folder, std::string_view mask, bool folders) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return names;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (name.starts_with('.') || !MatchesFileMask(mask, name)) continue;
        std::error_code statError;
        if (it->is_directory(statError) == folders) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> SubFolders(const std::string& folder) {
    return Entries(folder, "*.*", true);
}

// Sorts whole paths without regard to letter case. The folded keys are made
// once, not in every comparison: a disk holds up to 2200 reports.
void SortIgnoringCase(std::vector<std::string>& list) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(list.size());
    for (std::string& path : list)
        keyed.emplace_back(AsciiLower(path), std::move(path));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = std::move(keyed[i].second);
}

} // namespace

void ListReportFiles(std::string_view folder, std::vector<std::string>& list, const TQor_Date& firstDate,
                     const TQor_Date& lastDate) {
    const DateTexts first = TextsOf(firstDate);
    const DateTexts last = TextsOf(lastDate);
    list.clear();
    // The disk folder is looked up once; the names below come from listings
    // and so are real already.
    const std::string disk = ResolvePath(folder);

    std::vector<std::string> years;
    ListFiles(disk, "*.", "", true, years, kListFolders);
    for (const std::string& year : years) {
        if (!IsValidArchiveName(year, 20) || !Between(year, first.Year, last.Year)) continue;
        const std::string yearDir = disk + year + kFolderSeparator;
        for (const std::string& month : SubFolders(yearDir)) {
            if (!IsValidArchiveName(month, 21) || !Between(year + month, first.YearMonth, last.YearMonth))
                continue;
            std::int32_t monthNumber = 0; // a valid month reads as 1..12
            TryStrToInt(month, monthNumber);
            const std::string monthDir = yearDir + month + kFolderSeparator;
            for (const std::string& day : SubFolders(monthDir)) {
                const std::string stamp = year + month + day;
                if (!IsValidArchiveName(stamp, monthNumber) ||
                    !Between(stamp, first.YearMonthDay, last.YearMonthDay))
                    continue;
                const std::string dayDir = monthDir + day + kFolderSeparator;
                for (const std::string& name : Entries(dayDir, "*.txt", false))
                    if (IsValidArchiveName(name, 22)) list.push_back(dayDir + name);
            }
        }
    }
    SortIgnoringCase(list);
}

std::int64_t FileSizeByName(std::string_view path) {
    namespace fs = std::filesystem;
    const std::string real = ResolvePath(path);
    std::error_code ec;
    const fs::file_status status = fs::status(real, ec);
    if (ec || !fs::exists(status)) return -1;
    if (!fs::is_regular_file(status)) return 0;
    const std::uintmax_t size = fs::file_size(real, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}
