// The date rules of commands 3, 5, 7 and 23.
#include "link/command_dates.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
    TQor_Date date;
    bool open3, close5, check7;
};

TEST(CommandDates, Table) {
    const DateCase cases[] = {
        {{2012, 2, 29}, true, true, true},    // leap day
        {{2011, 2, 29}, false, false, false}, // no leap day
        {{2100, 2, 29}, false, false, false}, // century, not a leap year
        {{2000, 2, 29}, false, false, false}, // before 2009
        {{2009, 1, 1}, true, true, true},     {{2200, 12, 31}, true, true, true},
        {{2201, 1, 1}, false, false, false},  {{2012, 4, 31}, false, false, false},
        {{2012, 13, 1}, false, false, false}, {{9999, 12, 31}, true, false, false}, // 9999 only opens
        {{2012, 99, 99}, true, false, false},                                       // "no month, no day"
        {{2012, 99, 1}, false, false, false}, {{2012, 5, 99}, true, false, false},
        {{0, 0, 0}, false, false, true},                                           // year 0: no date
        {{0, 2, 29}, false, false, true},                                          // year 0 counts as leap
        {{2012, 0, 0}, false, false, true},   {{2012, 0, 5}, false, false, false}, // month 0 only with day 0
        {{2012, 5, 0}, false, false, true},   {{2012, 2, 30}, false, false, false},
    };
    for (const DateCase& c : cases) {
        const auto& d = c.date;
        SCOPED_TRACE(testing::Message() << d.Year << "-" << int(d.Month) << "-" << int(d.Day));
        EXPECT_EQ(IsValidOpenReportDate(d), c.open3);
        EXPECT_EQ(IsValidCloseReportDate(d), c.close5);
        EXPECT_EQ(IsValidCheckDate(d), c.check7);
    }
}

} // namespace
