#pragma once
// Names of the archive tree, both ways: how the disk folders, dated folders,
// report, label and key files are formed from the numbers the printer sends,
// and how a name found on disk is recognised and taken apart again. The
// limits of those numbers and the two forms of the printer number live here
// too, so that the link, the jobs, the reader, the auditor and the copy tools
// all follow one rule. (The copy tools' own, looser folder pattern is theirs:
// tools/disk_folder_names.h.)
//
// Paths use the system's own separator, kFolderSeparator ('\' on Windows,
// '/' elsewhere). Folder paths passed in (the archive folder, a disk folder)
// end with a separator, and the folder paths returned end with kFolderSeparator.
//
// Printer numbers and label names arrive from the printer as windows-1250
// bytes; they are converted to UTF-8 where they become part of a name on disk.
//
// Safety: a printer-supplied field must never lead the program outside the
// archive folder. The prefix test of IsValidCashRegister lets through numbers
// such as "A/. 12345678", so every function here that puts printer-supplied
// text into a name checks the resulting name component with
// IsSafeNameComponent and throws EUnsafeName when it fails. Handlers that must
// refuse such a request before forming any name call IsSafeCashRegister (or
// IsValidLabelName, which includes the check) first.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/TQor_Date.h"

// A printer-supplied field that would form an unsafe or malformed name.
class EUnsafeName : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The numbers names are made of: disks 1 to kMaxDisk, reports 0 (the root
// report) to kMaxReport and kReport9999, labels 1 to kMaxLabel.
inline constexpr std::uint16_t kMaxDisk = 999;
inline constexpr std::uint16_t kMaxReport = 2200;
inline constexpr std::uint16_t kReport9999 = 9999;
inline constexpr std::uint16_t kMaxLabel = 999;

// The printer number's fourth character: a space on the link and in the
// settings ("ABC 12345678"), '_' in every folder and file name
// ("ABC_12345678"). Both return the text with that character set; a text of
// fewer than 4 characters comes back unchanged.
std::string PrinterInLinkForm(std::string_view cashRegister);
std::string PrinterInNameForm(std::string_view cashRegister);

// True when `text` can stand as one name inside a folder: not empty, not
// beginning with '.' (hidden, and "." / ".."), not ending with ' ' or '.'
// (dropped by Windows), and free of '/', '\' (a separator on Windows builds),
// NUL and other control characters.
bool IsSafeNameComponent(std::string_view text);

// The printer number as it appears in names: position 4 set to '_', converted
// from windows-1250 to UTF-8. Throws EUnsafeName when the number is shorter
// than 4 characters or the result is not a safe name component.
std::string PrinterNamePart(std::string_view cashRegister);

// True when PrinterNamePart would succeed for this number.
bool IsSafeCashRegister(std::string_view cashRegister);

// "ABC_12345678.007": the printer number with '_' at position 4, then the
// disk number as ".%.3d".
std::string DiskFolderName(std::string_view cashRegister, int diskNumber);
// archiveDir + DiskFolderName + kFolderSeparator.
std::string DiskFolderPath(std::string_view archiveDir, std::string_view cashRegister, int diskNumber);
// diskDir + "YYYY/MM/DD/" (each '/' being kFolderSeparator).
std::string DatedFolderPath(std::string_view diskDir, const TQor_Date& date);
// "%.4u.txt": 25 gives "0025.txt".
std::string ReportFileName(unsigned reportNumber);
// The text file's path with its last three characters replaced by "skt".
// Throws std::invalid_argument for a path shorter than three characters.
std::string KeyFileOf(std::string_view textPath);
// archiveDir + printer number with '_' + "_0000.txt".
std::string RootReportPath(std::string_view archiveDir, std::string_view cashRegister);
// diskDir + "9999.txt".
std::string Report9999Path(std::string_view diskDir);
// diskDir + printer number with '_' + "_%.3u.skt" of the disk number.
std::string DiskKeyFilePath(std::string_view diskDir, std::string_view cashRegister, unsigned diskNumber);

// The label name as sent by the printer (windows-1250), as it is stored on
// disk (UTF-8). Throws EUnsafeName unless IsValidLabelName holds.
std::string LabelFileName(std::string_view labelName);
// The first 12 characters of the label name + ".skt". Throws EUnsafeName
// unless IsValidLabelName holds.
std::string LabelKeyFileName(std::string_view labelName);

// Names the file verification job forms from a label number:
// "etykieta_%.3u.txt" and "etykieta_%.3u.skt".
struct LabelNames {
    std::string Text;
    std::string Key;
};
LabelNames VerifyLabelNames(unsigned labelNumber);

// A label name the printer may store: exactly 16 characters (a field without
// its NUL gives 17), in upper case it begins "ETYKIETA_", has ".TXT" at
// position 13, and positions 10 to 12 read as a number of at least 1
// (TryStrToInt); the whole name must be a safe name component.
bool IsValidLabelName(std::string_view labelName);

// The printer number check of the link. `candidate` and `reference` are
// windows-1250 texts (a link field read up to its NUL). True when the
// candidate has 12 characters; in upper case its first character is a letter,
// or else its second is a letter, or else its third is a letter or a space;
// its 4th character is a space or '_'; characters 5 to 12 read as a decimal
// integer with an optional sign; and, when a reference is given, the
// upper-case reference with its 4th character replaced by the candidate's
// equals the upper-case candidate.
// Note: this check alone does not make a number safe for names; see
// IsSafeCashRegister.
bool IsValidCashRegister(std::string_view candidate,
                         std::optional<std::string_view> reference = std::nullopt);

// Recognition of the folder and file names in a disk folder:
//   kinds 1 to 12: "YYYYMMDD" - year 2000..9999, month 1..12, day 1..days of
//                  that month (Gregorian leap years);
//   kind 20: a year folder, 2000..9999;
//   kind 21: a month folder, 1..12;
//   kind 22: a report file, exactly 8 characters, 1..9999 then ".txt" in any
//            letter case.
// A part that does not read as an integer counts as -1. Other kinds: false.
bool IsValidArchiveName(std::string_view text, int kind);

// ---------------------------------------------------------------- names found on disk
//
// Recognition of names as the listings meet them (letter case ignored where
// the archiver ignores it: extensions, the label prefix), and what they hold.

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
// The number of a name IsLabelName takes: 1 for "ETYKIETA_001.TXT".
unsigned LabelNumberOf(std::string_view name);

// The parts of a name IsDiskFolderName takes: "ABC_12345678.007" holds the
// printer "ABC 12345678" (in link form, letter case as named) and disk 7.
struct DiskFolderParts {
    std::string Printer;
    unsigned Disk = 0;
};
std::optional<DiskFolderParts> ParseDiskFolderName(std::string_view name);
// The printer of a name IsRootReportName or IsRootKeyName takes, in link form.
std::optional<std::string> ParseRootReportName(std::string_view name);
// The disk key file's name in the disk folder named `diskFolderName`, letter
// case as named: "ABC_12345678.007" gives "ABC_12345678_007.skt". Throws
// std::invalid_argument unless IsDiskFolderName holds.
std::string DiskKeyFileNameOf(std::string_view diskFolderName);

// Dated folders: "2012" (2000..9999), "02" (1..12), and a day "25" that the
// month of that year has; each exactly that many ASCII digits.
bool IsYearFolderName(std::string_view name);
bool IsMonthFolderName(std::string_view name);
bool IsDayFolderName(std::string_view year, std::string_view month, std::string_view day);
