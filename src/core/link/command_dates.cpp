/*
 * Checks the dates in the open-report, close-report and check requests against the stored year
 * range and the length of each month.
 */
#include "link/command_dates.h"

namespace {
bool InStoredYears(unsigned year) {
    return year >= 2009 && year <= 2200;
}
} // namespace

bool IsValidOpenReportDate(const TQor_Date& d) {
    // Year 9999 passes like a stored year; 2010/99/99 passes, 2010/99/5 fails.
    if (!InStoredYears(d.Year) && d.Year != 9999) return false;
    if (d.Month == 99) return d.Day == 99;
    if (d.Month < 1 || d.Month > 12) return false;
    return d.Day == 99 || (d.Day >= 1 && d.Day <= DaysInMonth(d.Year, d.Month));
}

bool IsValidCloseReportDate(const TQor_Date& d) {
    return InStoredYears(d.Year) && IsCalendarDate(d);
}

bool IsValidCheckDate(const TQor_Date& d) {
    // Day 0 passes with any month 1..12; 2010/2/29 fails because the month has 28 days.
    if (d.Year != 0 && !InStoredYears(d.Year)) return false;
    if (d.Month == 0) return d.Day == 0;
    if (d.Month > 12) return false;
    return d.Day <= DaysInMonth(d.Year, d.Month);
}
