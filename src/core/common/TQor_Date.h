#pragma once
// The printer's date: year, month, day as 4 little-endian bytes on the link,
// in job records and in key computations.
#include <cstdint>

struct TQor_Date {
    std::uint16_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;

    friend bool operator==(const TQor_Date&, const TQor_Date&) = default;
};
static_assert(sizeof(TQor_Date) == 4);

// Gregorian rule; year 0 counts as a leap year.
constexpr bool IsLeapYear(unsigned year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days of the month in that year; 0 for a month outside 1..12.
constexpr unsigned DaysInMonth(unsigned year, unsigned month) {
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// A real calendar date (no zero fields).
constexpr bool IsCalendarDate(const TQor_Date& d) {
    return d.Month >= 1 && d.Month <= 12 && d.Day >= 1 && d.Day <= DaysInMonth(d.Year, d.Month);
}
