/*
 * Reads and writes the settings' dates in the fixed "dd-mm-yyyy" form. TryParseFixedDate splits
 * the text with TakeNumber and TakeSeparator, moves short years near a given today and checks the
 * date. NormalizeDate tries it on the text, then on a year-month-day reading of the same text, and
 * otherwise falls back to the given today formatted by FormatFixedDate.
 */
#include "settings/settings_dates.h"

#include "platform/clock.h"

#include <cstdio>

TQor_Date Today() {
    const LocalDateTime now = LocalNow();
    return {static_cast<std::uint16_t>(now.Year), static_cast<std::uint8_t>(now.Month),
            static_cast<std::uint8_t>(now.Day)};
}

std::string FormatFixedDate(const TQor_Date& date) {
    char buf[32];
    // %02u and %04u pad with zeros, so day 5, month 3 and year 2011 give "05-03-2011".
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04u", static_cast<unsigned>(date.Day),
                  static_cast<unsigned>(date.Month), static_cast<unsigned>(date.Year));
    return buf;
}

namespace {
bool TakeNumber(std::string_view& s, unsigned& value, std::size_t& digits) {
    value = 0;
    digits = 0;
    while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
        // At most four digits are taken, so the value stays at or below 9999 and cannot overflow.
        // A fifth digit fails the parse.
        if (++digits > 4) return false;
        value = value * 10 + static_cast<unsigned>(s.front() - '0');
        s.remove_prefix(1);
    }
    return digits > 0;
}

bool TakeSeparator(std::string_view& s) {
    if (s.empty() || s.front() != '-') return false;
    s.remove_prefix(1);
    return true;
}
} // namespace

bool TryParseFixedDate(std::string_view text, const TQor_Date& today, TQor_Date& out) {
    unsigned day = 0, month = 0, year = 0;
    std::size_t digits = 0, yearDigits = 0;
    if (!TakeNumber(text, day, digits) || !TakeSeparator(text) || !TakeNumber(text, month, digits) ||
        !TakeSeparator(text) || !TakeNumber(text, year, yearDigits) || !text.empty())
        return false;
    // Only one- or two-digit years move into the century of today's year and then to within 50
    // years of it. With today in 2024, "11" becomes 2011, while "80" gives 2080, which is above
    // 2074 and so becomes 1980.
    if (yearDigits <= 2) {
        unsigned current = today.Year;
        year += current / 100 * 100;
        if (year > current + 50)
            year -= 100;
        else if (year + 50 < current)
            year += 100;
    }
    // These bounds are checked before the narrowing casts, so an out-of-range month or day cannot
    // wrap into a small value.
    if (year < 1 || month > 12 || day > 31) return false;
    TQor_Date d{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                static_cast<std::uint8_t>(day)};
    if (!IsCalendarDate(d)) return false;
    out = d;
    return true;
}

std::string NormalizeDate(std::string text, const TQor_Date& today) {
    for (auto& c : text)
        if (c == '.') c = '-';
    TQor_Date parsed;
    if (TryParseFixedDate(text, today, parsed)) return text;
    // 1-based character positions, as short as the text allows.
    auto chars = [&text](std::size_t from, std::size_t count) {
        // A start past the end gives an empty piece, and substr shortens a piece that runs off the
        // end. A short text such as "2011" therefore yields "--2011", which fails to parse and
        // falls through to today.
        return from - 1 < text.size() ? text.substr(from - 1, count) : std::string();
    };
    std::string swapped = chars(9, 2) + "-" + chars(6, 2) + "-" + chars(1, 4);
    if (TryParseFixedDate(swapped, today, parsed)) return swapped;
    return FormatFixedDate(today);
}
