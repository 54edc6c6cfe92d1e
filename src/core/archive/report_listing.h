#pragma once
// The listing of a disk's stored reports by date, and the size query, used by
// the disk key job.
#include "common/TQor_Date.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Fills `list` (cleared first) with the full paths of the report files of the
// disk folder `folder` (ending with '/') whose dated folders YYYY/MM/DD lie
// between `firstDate` and `lastDate`, both included:
//   years  - folders whose names are valid years (kind 20) between "%.4d" of the two years;
//   months - folders M of each year Y, valid months (kind 21), Y+M between the two "%.4d%.2d";
//   days   - folders D of each Y/M, Y+M+D a valid day (kind = the month's number) between
//            the two "%.4d%.2d%.2d";
//   files  - in each Y/M/D the files matching "*.txt" that are valid report names (kind 22).
// Every between-test includes both ends and compares texts by character code.
// The list is sorted by whole path, letter case ignored.
void ListReportFiles(std::string_view folder, std::vector<std::string>& list, const TQor_Date& firstDate,
                     const TQor_Date& lastDate);

// The size in bytes of the entry that `path` names (letter case ignored; a
// folder counts 0), or -1 when there is none.
std::int64_t FileSizeByName(std::string_view path);
