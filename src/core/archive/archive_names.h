#pragma once
// Names of the archive tree: the disk folders, dated folders, report, label
// and key files, and the rules by which printer numbers and folder names are
// recognised.
//
// Paths use '/' as separator. Folder paths passed in (the archive folder, a
// disk folder) end with '/', and so do the folder paths returned.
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
// archiveDir + DiskFolderName + "/".
std::string DiskFolderPath(std::string_view archiveDir, std::string_view cashRegister, int diskNumber);
// diskDir + "YYYY/MM/DD/".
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
