#pragma once
// The stored dates of the settings are texts in the fixed form "dd-mm-yyyy",
// parsed and produced here without any process-wide state, whatever the
// user's regional settings are.
#include "common/TQor_Date.h"

#include <string>
#include <string_view>

// Today's date on the local clock.
TQor_Date Today();

// "dd-mm-yyyy".
std::string FormatFixedDate(const TQor_Date& date);

// A real date written day-month-year with "-" between the parts, each part
// digits only (up to four). A year of one or two digits lies within 50 years of
// `today`'s year, as the fixed form reads it.
bool TryParseFixedDate(std::string_view text, const TQor_Date& today, TQor_Date& out);

// The text of a stored date as it is read back:
// 1. every "." becomes "-";
// 2. a valid day-month-year date stays as it now is (5-3-2011 stays 5-3-2011);
// 3. else characters 9-10, "-", 6-7, "-", 1-4 (a year-month-day text read at fixed
//    places) if that is a valid date (2011-03-05 becomes 05-03-2011);
// 4. else `today` in "dd-mm-yyyy".
std::string NormalizeDate(std::string text, const TQor_Date& today);
