#include "archive/archive_names.h"

#include <cstdint>
#include <cstdio>

#include "common/text.h"

namespace {
// Characters `from` (1-based) to `from + count - 1`, cut short at the end of
// the text, so that a short text simply yields fewer characters.
std::string_view Chars(std::string_view text, std::size_t from, std::size_t count) {
    if (from - 1 >= text.size()) return {};
    return text.substr(from - 1, count);
}

// The integer a name part reads as; -1 when it is not one.
std::int32_t NumberOr(std::string_view part) {
    std::int32_t value = 0;
    return TryStrToInt(part, value) ? value : -1;
}

bool IsAsciiUpperLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

template <typename... Args> std::string Format(const char* format, Args... args) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void RequireValidLabel(std::string_view labelName) {
    if (!IsValidLabelName(labelName)) throw EUnsafeName("Invalid disk label name");
}
} // namespace

bool IsSafeNameComponent(std::string_view text) {
    // A leading dot hides the entry (and listings skip it); Windows drops a
    // trailing space or dot, so such a name would not be found again there.
    if (text.empty() || text.front() == '.' || text.back() == ' ' || text.back() == '.') return false;
    for (char ch : text) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F || ch == '/' || ch == '\\') return false;
    }
    return true;
}

std::string PrinterNamePart(std::string_view cashRegister) {
    if (cashRegister.size() < 4) throw EUnsafeName("Printer number too short for a name");
    std::string ansi(cashRegister);
    ansi[3] = '_';
    std::string name = AnsiToUtf8(ansi);
    if (!IsSafeNameComponent(name)) throw EUnsafeName("Printer number unusable in a name");
    return name;
}

bool IsSafeCashRegister(std::string_view cashRegister) {
    if (cashRegister.size() < 4) return false;
    std::string ansi(cashRegister);
    ansi[3] = '_';
    return IsSafeNameComponent(ansi);
}

std::string DiskFolderName(std::string_view cashRegister, int diskNumber) {
    return PrinterNamePart(cashRegister) + Format(".%.3d", diskNumber);
}

std::string DiskFolderPath(std::string_view archiveDir, std::string_view cashRegister, int diskNumber) {
    return std::string(archiveDir) + DiskFolderName(cashRegister, diskNumber) + '/';
}

std::string DatedFolderPath(std::string_view diskDir, const TQor_Date& date) {
    return std::string(diskDir) +
           Format("%.4u/%.2u/%.2u/", unsigned(date.Year), unsigned(date.Month), unsigned(date.Day));
}

std::string ReportFileName(unsigned reportNumber) {
    return Format("%.4u.txt", reportNumber);
}

std::string KeyFileOf(std::string_view textPath) {
    if (textPath.size() < 3) throw std::invalid_argument("Text file name too short for a key file name");
    return std::string(textPath.substr(0, textPath.size() - 3)) + "skt";
}

std::string RootReportPath(std::string_view archiveDir, std::string_view cashRegister) {
    return std::string(archiveDir) + PrinterNamePart(cashRegister) + "_0000.txt";
}

std::string Report9999Path(std::string_view diskDir) {
    return std::string(diskDir) + "9999.txt";
}

std::string DiskKeyFilePath(std::string_view diskDir, std::string_view cashRegister, unsigned diskNumber) {
    return std::string(diskDir) + PrinterNamePart(cashRegister) + Format("_%.3u.skt", diskNumber);
}

std::string LabelFileName(std::string_view labelName) {
    RequireValidLabel(labelName);
    return AnsiToUtf8(labelName);
}

std::string LabelKeyFileName(std::string_view labelName) {
    RequireValidLabel(labelName);
    return AnsiToUtf8(labelName.substr(0, 12)) + ".skt";
}

LabelNames VerifyLabelNames(unsigned labelNumber) {
    return {Format("etykieta_%.3u.txt", labelNumber), Format("etykieta_%.3u.skt", labelNumber)};
}

bool IsValidLabelName(std::string_view labelName) {
    // The link field holds 16 characters and a NUL: a 17th character means the
    // NUL is missing, and would end up after ".TXT" in the file name.
    if (labelName.size() != 16) return false;
    const std::string upper = AsciiUpper(labelName);
    return upper.starts_with("ETYKIETA_") && Chars(upper, 13, 4) == ".TXT" &&
           NumberOr(Chars(upper, 10, 3)) >= 1 && IsSafeNameComponent(AnsiToUtf8(labelName));
}

bool IsValidCashRegister(std::string_view candidate, std::optional<std::string_view> reference) {
    if (candidate.size() != 12) return false;
    const std::string upper = AsciiUpper(candidate);
    const bool prefixOk = IsAsciiUpperLetter(upper[0]) || IsAsciiUpperLetter(upper[1]) || upper[2] == ' ' ||
                          IsAsciiUpperLetter(upper[2]);
    if (!prefixOk) return false;
    if (upper[3] != ' ' && upper[3] != '_') return false;
    std::int32_t digits = 0;
    if (!TryStrToInt(Chars(upper, 5, 8), digits)) return false;
    if (!reference) return true;
    std::string ref = AsciiUpper(*reference);
    if (ref.size() >= 4) ref[3] = upper[3];
    return ref == upper;
}

bool IsValidArchiveName(std::string_view text, int kind) {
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
        return number >= 1 && number <= 9999 && AsciiLower(text.substr(4)) == ".txt";
    }
    default:
        return false;
    }
}
