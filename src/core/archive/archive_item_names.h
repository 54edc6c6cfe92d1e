#pragma once
// How the archive's item files and folders are recognised by name, for the
// auditor's check and the archive reader alike. Letter case is ignored where
// the archiver ignores it (extensions, the label prefix).
#include <string_view>

// Only ASCII digits, at least one.
bool AllDigits(std::string_view s);
bool EndsWithIgnoreCase(std::string_view name, std::string_view tail);

// "0025.txt": four digits, a number 1..9999, ".txt" in any case.
bool IsReportName(std::string_view name);
// The number of a name IsReportName takes.
unsigned ReportNumberOf(std::string_view name);
// "0025.skt": four digits (not 0000), ".skt" in any case.
bool IsReportKeyName(std::string_view name);

// The printer number as it stands in names: 12 characters with '_' as 4th.
bool IsPrinterPart(std::string_view part);
// "ABC_12345678_0000.txt" / ".skt": the root report and its key file.
bool IsRootReportName(std::string_view name);
bool IsRootKeyName(std::string_view name);
// "ABC_12345678.007": printer number, '.', disk number 001..999.
bool IsDiskFolderName(std::string_view name);
// A label as the printer names it: "ETYKIETA_001.TXT" in any case, 16 characters.
bool IsLabelName(std::string_view name);
// "ETYKIETA_001.skt"
bool IsLabelKeyName(std::string_view name);
