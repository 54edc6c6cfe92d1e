/*
 * Builds and recognises the names of what an archive holds: printer numbers, disk and dated
 * folders, and report, root report, label and key file names. A printer number has a link form,
 * with a space as 4th character, and a name form, with '_' there; WithSeparator swaps between
 * them. Builders refuse printer numbers and labels unfit for a path component with EUnsafeName.
 * The recognisers further down take names as found on disk and turn them back into printer, disk
 * and label numbers. Both sides rest on Chars and NumberOr.
 */
#include "archive/archive_names.h"

#include <cstdint>
#include <cstdio>

#include "common/folder_path.h"
#include "common/text.h"

namespace {
// Characters `from` (1-based) to `from + count - 1`, cut short at the end of
// the text, so that a short text simply yields fewer characters.
std::string_view Chars(std::string_view text, std::size_t from, std::size_t count) {
    // When `from` is 0, `from - 1` wraps to the largest size_t and gives an empty view instead of
    // throwing.
    if (from - 1 >= text.size()) return {};
    return text.substr(from - 1, count);
}

// The integer a name part reads as; -1 when it is not one.
std::int32_t NumberOr(std::string_view part) {
    std::int32_t value = 0;
    // -1 doubles as the failure value, so every caller requires a number of 0 or more.
    return TryStrToInt(part, value) ? value : -1;
}

bool IsAsciiUpperLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

template <typename... Args> std::string Format(const char* format, Args... args) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    // A negative snprintf result (an encoding error) yields an empty string.
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

constexpr char kLinkSeparator = ' ';
constexpr char kNameSeparator = '_';
constexpr std::size_t kSeparatorAt = 3; // the 4th character

std::string WithSeparator(std::string_view cashRegister, char separator) {
    std::string text(cashRegister);
    // Texts of three characters or fewer come back unchanged: "ABC 12345678" becomes
    // "ABC_12345678" and back.
    if (text.size() > kSeparatorAt) text[kSeparatorAt] = separator;
    return text;
}

void RequireValidLabel(std::string_view labelName) {
    if (!IsValidLabelName(labelName)) throw EUnsafeName("Invalid disk label name");
}
} // namespace

std::string PrinterInLinkForm(std::string_view cashRegister) {
    return WithSeparator(cashRegister, kLinkSeparator);
}

std::string PrinterInNameForm(std::string_view cashRegister) {
    return WithSeparator(cashRegister, kNameSeparator);
}

bool IsSafeNameComponent(std::string_view text) {
    // A leading dot hides the entry (and listings skip it); Windows drops a
    // trailing space or dot, so such a name would not be found again there.
    if (text.empty() || text.front() == '.' || text.back() == ' ' || text.back() == '.') return false;
    for (char ch : text) {
        auto b = static_cast<unsigned char>(ch);
        // Control bytes, DEL and both slash kinds are refused; bytes of 0x80 and above pass.
        if (b < 0x20 || b == 0x7F || ch == '/' || ch == '\\') return false;
    }
    return true;
}

std::string PrinterNamePart(std::string_view cashRegister) {
    if (cashRegister.size() < 4) throw EUnsafeName("Printer number too short for a name");
    // The separator is swapped before the ANSI-to-UTF-8 conversion, and the safety check runs on
    // the converted text that will become the name.
    std::string name = AnsiToUtf8(PrinterInNameForm(cashRegister));
    if (!IsSafeNameComponent(name)) throw EUnsafeName("Printer number unusable in a name");
    return name;
}

bool IsSafeCashRegister(std::string_view cashRegister) {
    return cashRegister.size() >= 4 && IsSafeNameComponent(PrinterInNameForm(cashRegister));
}

std::string DiskFolderName(std::string_view cashRegister, int diskNumber) {
    // "%.3d" pads to at least three digits: disk 7 gives "ABC_12345678.007", while 1234 keeps all
    // four digits.
    return PrinterNamePart(cashRegister) + Format(".%.3d", diskNumber);
}

std::string DiskFolderPath(std::string_view archiveDir, std::string_view cashRegister, int diskNumber) {
    // `archiveDir` must already end with a separator, since it is joined directly; the result ends
    // with one.
    return std::string(archiveDir) + DiskFolderName(cashRegister, diskNumber) + kFolderSeparator;
}

std::string DatedFolderPath(std::string_view diskDir, const TQor_Date& date) {
    const char s = kFolderSeparator;
    // Gives year/month/day, with the year padded to four digits and month and day to two, each
    // followed by the separator.
    return std::string(diskDir) + Format("%.4u%c%.2u%c%.2u%c", unsigned(date.Year), s, unsigned(date.Month),
                                         s, unsigned(date.Day), s);
}

std::string ReportFileName(unsigned reportNumber) {
    // Report 25 gives "0025.txt".
    return Format("%.4u.txt", reportNumber);
}

std::string KeyFileOf(std::string_view textPath) {
    if (textPath.size() < 3) throw std::invalid_argument("Text file name too short for a key file name");
    // The last three characters are replaced whatever they are, so "0025.txt" gives "0025.skt" and
    // "X.TXT" gives "X.skt".
    return std::string(textPath.substr(0, textPath.size() - 3)) + "skt";
}

std::string RootReportPath(std::string_view archiveDir, std::string_view cashRegister) {
    // Report number 0 in a fixed form: "ABC_12345678_0000.txt" at the archive's top.
    return std::string(archiveDir) + PrinterNamePart(cashRegister) + "_0000.txt";
}

std::string Report9999Path(std::string_view diskDir) {
    return std::string(diskDir) + "9999.txt";
}

std::string DiskKeyFilePath(std::string_view diskDir, std::string_view cashRegister, unsigned diskNumber) {
    // Same printer part and three-digit disk number as the disk folder: disk 7 gives
    // "ABC_12345678_007.skt".
    return std::string(diskDir) + PrinterNamePart(cashRegister) + Format("_%.3u.skt", diskNumber);
}

std::string LabelFileName(std::string_view labelName) {
    RequireValidLabel(labelName);
    return AnsiToUtf8(labelName);
}

std::string LabelKeyFileName(std::string_view labelName) {
    RequireValidLabel(labelName);
    // The first 12 characters are "ETYKIETA_nnn", so "ETYKIETA_001.TXT" gives "ETYKIETA_001.skt".
    return AnsiToUtf8(labelName.substr(0, 12)) + ".skt";
}

LabelNames VerifyLabelNames(unsigned labelNumber) {
    // No validation; label 1 gives "etykieta_001.txt" and "etykieta_001.skt", and a number above
    // 999 gives more digits.
    return {Format("etykieta_%.3u.txt", labelNumber), Format("etykieta_%.3u.skt", labelNumber)};
}

bool IsValidLabelName(std::string_view labelName) {
    // The link field holds 16 characters and a NUL: a 17th character means the
    // NUL is missing, and would end up after ".TXT" in the file name.
    if (labelName.size() != 16) return false;
    const std::string upper = AsciiUpper(labelName);
    // Characters 10 to 12 must read as a number of at least 1, so "ETYKIETA_000.TXT" is refused.
    return upper.starts_with("ETYKIETA_") && Chars(upper, 13, 4) == ".TXT" &&
           NumberOr(Chars(upper, 10, 3)) >= 1 && IsSafeNameComponent(AnsiToUtf8(labelName));
}

bool IsValidCashRegister(std::string_view candidate, std::optional<std::string_view> reference) {
    if (candidate.size() != 12) return false;
    const std::string upper = AsciiUpper(candidate);
    // Passes when any one of these holds: the first or second character is a letter, or the third
    // is a letter or a space.
    const bool prefixOk = IsAsciiUpperLetter(upper[0]) || IsAsciiUpperLetter(upper[1]) || upper[2] == ' ' ||
                          IsAsciiUpperLetter(upper[2]);
    if (!prefixOk) return false;
    if (upper[kSeparatorAt] != kLinkSeparator && upper[kSeparatorAt] != kNameSeparator) return false;
    std::int32_t digits = 0;
    // Characters 5 to 12, the eight after the separator, must read as an integer.
    if (!TryStrToInt(Chars(upper, 5, 8), digits)) return false;
    if (!reference) return true;
    std::string ref = AsciiUpper(*reference);
    // The reference takes the candidate's separator, so "abc 12345678" matches a reference of
    // "ABC_12345678". A reference of another length never matches.
    ref = WithSeparator(ref, upper[kSeparatorAt]);
    return ref == upper;
}

bool IsValidArchiveName(std::string_view text, int kind) {
    // Every kind from 1 to 12 reads the text as YYYYMMDD and checks that the day exists in that
    // month of that year.
    if (kind >= 1 && kind <= 12) {
        const std::int32_t year = NumberOr(Chars(text, 1, 4));
        const std::int32_t month = NumberOr(Chars(text, 5, 2));
        const std::int32_t day = NumberOr(Chars(text, 7, 2));
        if (year < 2000 || year > 9999 || month < 1 || month > 12) return false;
        return day >= 1 && static_cast<unsigned>(day) <= DaysInMonth(unsigned(year), unsigned(month));
    }
    switch (kind) {
    case 20: {
        const std::int32_t year = NumberOr(text);
        return year >= 2000 && year <= 9999;
    }
    case 21: {
        const std::int32_t month = NumberOr(text);
        return month >= 1 && month <= 12;
    }
    case 22: {
        if (text.size() != 8) return false;
        const std::int32_t number = NumberOr(text.substr(0, 4));
        // The report-name check: number 1 to 9999 and a ".txt" tail in any case; "0000.txt" fails.
        return number >= 1 && number <= 9999 && AsciiLower(text.substr(4)) == ".txt";
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- names found on disk

bool IsReportName(std::string_view name) {
    return name.size() == 8 && AllDigits(name.substr(0, 4)) && IsValidArchiveName(name, 22);
}

unsigned ReportNumberOf(std::string_view name) {
    // Only for names IsReportName accepts; otherwise -1 wraps to a huge unsigned value.
    return static_cast<unsigned>(NumberOr(name.substr(0, 4)));
}

bool IsReportKeyName(std::string_view name) {
    return name.size() == 8 && AllDigits(name.substr(0, 4)) && name.substr(0, 4) != "0000" &&
           EndsWithIgnoreCase(name, ".skt");
}

bool IsPrinterPart(std::string_view part) {
    return part.size() == 12 && part[kSeparatorAt] == kNameSeparator && IsValidCashRegister(part);
}

bool IsRootReportName(std::string_view name) {
    return name.size() == 21 && IsPrinterPart(name.substr(0, 12)) && EndsWithIgnoreCase(name, "_0000.txt");
}

bool IsRootKeyName(std::string_view name) {
    return name.size() == 21 && IsPrinterPart(name.substr(0, 12)) && EndsWithIgnoreCase(name, "_0000.skt");
}

bool IsDiskFolderName(std::string_view name) {
    return name.size() == 16 && IsPrinterPart(name.substr(0, 12)) && name[12] == '.' &&
           AllDigits(name.substr(13)) && name.substr(13) != "000";
}

bool IsLabelName(std::string_view name) {
    return name.size() == 16 && IsValidLabelName(name);
}

bool IsLabelKeyName(std::string_view name) {
    return name.size() == 16 && EndsWithIgnoreCase(name, ".skt") &&
           IsValidLabelName(std::string(name.substr(0, 12)) + ".TXT");
}

unsigned LabelNumberOf(std::string_view name) {
    // Characters 10 to 12: "ETYKIETA_007.TXT" gives 7.
    return static_cast<unsigned>(NumberOr(Chars(name, 10, 3)));
}

std::optional<DiskFolderParts> ParseDiskFolderName(std::string_view name) {
    if (!IsDiskFolderName(name)) return std::nullopt;
    // "ABC_12345678.007" gives printer "ABC 12345678" in link form and disk 7.
    return DiskFolderParts{PrinterInLinkForm(name.substr(0, 12)),
                           static_cast<unsigned>(NumberOr(name.substr(13)))};
}

std::optional<std::string> ParseRootReportName(std::string_view name) {
    // Takes the key file name as well, so either file of the pair yields the printer in link form.
    if (!IsRootReportName(name) && !IsRootKeyName(name)) return std::nullopt;
    return PrinterInLinkForm(name.substr(0, 12));
}

std::string DiskKeyFileNameOf(std::string_view diskFolderName) {
    if (!IsDiskFolderName(diskFolderName)) throw std::invalid_argument("Not a disk folder name");
    // "ABC_12345678.007" gives "ABC_12345678_007.skt", the name DiskKeyFilePath builds.
    return std::string(diskFolderName.substr(0, 12)) + "_" + std::string(diskFolderName.substr(13, 3)) +
           ".skt";
}

bool IsYearFolderName(std::string_view name) {
    // Four digits reading as a year from 2000 to 9999.
    return name.size() == 4 && AllDigits(name) && IsValidArchiveName(name, 20);
}

bool IsMonthFolderName(std::string_view name) {
    // Exactly two digits, so "3" is refused and "03" taken.
    return name.size() == 2 && AllDigits(name) && IsValidArchiveName(name, 21);
}

bool IsDayFolderName(std::string_view year, std::string_view month, std::string_view day) {
    // The three parts are joined into YYYYMMDD, so the day is checked against its own month and
    // year.
    return IsYearFolderName(year) && IsMonthFolderName(month) && day.size() == 2 && AllDigits(day) &&
           IsValidArchiveName(std::string(year) + std::string(month) + std::string(day), 1);
}
