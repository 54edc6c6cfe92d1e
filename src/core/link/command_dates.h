#pragma once
// The date rules of the commands that carry dates. Month lengths follow the
// Gregorian calendar, with year 0 a leap year.
//
//   command 3 (open report):   year 2009..2200 or 9999; month 1..12 with day
//                              1..its length or 99; month 99 only with day 99
//   command 5 (close report):  year 2009..2200; month 1..12; day 1..its length
//   commands 7 and 23:         year 0 or 2009..2200; month 1..12 with day
//                              0..its length; month 0 only with day 0
//
// Month 0 and month 99 have no length: only the day that stands for "no day"
// (0 and 99) goes with them; any other day would name no real date.
#include "common/TQor_Date.h"

bool IsValidOpenReportDate(const TQor_Date& d);  // command 3
bool IsValidCloseReportDate(const TQor_Date& d); // command 5
bool IsValidCheckDate(const TQor_Date& d);       // commands 7 and 23
