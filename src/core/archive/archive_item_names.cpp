/*
 * Recognises archive item names found on disk (reports, report keys, root reports, disk folders,
 * labels and their keys) by length, fixed characters and digits, and leaves the rest of the
 * printer-number and label checks to the validators in archive_names.
 */
#include "archive/archive_item_names.h"

#include "archive/archive_names.h"
#include "common/text.h"

#include <algorithm>
#include <cctype>
#include <string>

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool EndsWithIgnoreCase(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && EqualsIgnoreCase(name.substr(name.size() - tail.size()), tail);
}

// The length of 8 and the four digits are checked here; kind 22 then requires a number from 1 to
// 9999, which refuses "0000.txt", and a ".txt" tail in any case.
bool IsReportName(std::string_view name) {
    return name.size() == 8 && AllDigits(name.substr(0, 4)) && IsValidArchiveName(name, 22);
}

// Only for names IsReportName accepts: std::stoi throws on a name whose first four characters are
// not digits. For example, "0025.txt" gives 25.
unsigned ReportNumberOf(std::string_view name) {
    return static_cast<unsigned>(std::stoi(std::string(name.substr(0, 4))));
}

// Unlike IsReportName, no number range is checked beyond refusing "0000", so "9999.SKT" is taken.
bool IsReportKeyName(std::string_view name) {
    return name.size() == 8 && AllDigits(name.substr(0, 4)) && name.substr(0, 4) != "0000" &&
           EndsWithIgnoreCase(name, ".skt");
}

// The '_' at index 3 is required here, while IsValidCashRegister alone would also take a space
// there.
bool IsPrinterPart(std::string_view part) {
    return part.size() == 12 && part[3] == '_' && IsValidCashRegister(part);
}

bool IsRootReportName(std::string_view name) {
    return name.size() == 21 && IsPrinterPart(name.substr(0, 12)) && EndsWithIgnoreCase(name, "_0000.txt");
}

bool IsRootKeyName(std::string_view name) {
    return name.size() == 21 && IsPrinterPart(name.substr(0, 12)) && EndsWithIgnoreCase(name, "_0000.skt");
}

// 12 characters of printer number, '.', then exactly three digits. "ABC_12345678.007" passes;
// ".000" does not.
bool IsDiskFolderName(std::string_view name) {
    return name.size() == 16 && IsPrinterPart(name.substr(0, 12)) && name[12] == '.' &&
           AllDigits(name.substr(13)) && name.substr(13) != "000";
}

bool IsLabelName(std::string_view name) {
    return name.size() == 16 && IsValidLabelName(name);
}

// The ".skt" is swapped for ".TXT" so the label rules apply unchanged: "ETYKIETA_001.skt" is
// checked as "ETYKIETA_001.TXT".
bool IsLabelKeyName(std::string_view name) {
    return name.size() == 16 && EndsWithIgnoreCase(name, ".skt") &&
           IsValidLabelName(std::string(name.substr(0, 12)) + ".TXT");
}
