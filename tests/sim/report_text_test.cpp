// The simulator's content must repeat exactly from run to run and stay within
// what a text block may hold.
#include "report_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportText, SameNumberSameTextNeverANul) {
    // Zero and a large number are included; each text must come out the same twice, hold no NUL
    // and run over 200 bytes.
    for (unsigned n : {0u, 1u, 26u, 2200u}) {
        const std::string t = ReportText(n);
        EXPECT_EQ(t, ReportText(n));
        EXPECT_EQ(t.find('\0'), std::string::npos);
        EXPECT_GT(t.size(), 200u);
    }
    EXPECT_NE(ReportText(1), ReportText(2));
    // With a second argument the text runs to at least that many bytes.
    EXPECT_GE(ReportText(5, 100000).size(), 100000u);
    EXPECT_EQ(PrinterKey(KeyKind::Report, 3), PrinterKey(KeyKind::Report, 3));
    EXPECT_NE(PrinterKey(KeyKind::Report, 3), PrinterKey(KeyKind::Label, 3));
}

TEST(ReportText, BlocksCoverTheTextInOrder) {
    const std::string t = ReportText(7, 2000);
    auto blocks = SplitBlocks(t);
    std::string joined;
    for (auto b : blocks) {
        EXPECT_LE(b.size(), kMaxTextBlock);
        joined += b;
    }
    EXPECT_EQ(joined, t);
    // The block count rounds up: a 2000-byte text with 528-byte blocks would need 4.
    EXPECT_EQ(blocks.size(), (t.size() + kMaxTextBlock - 1) / kMaxTextBlock);
}

TEST(ReportText, AddDaysRollsOverMonthsLeapDaysAndYears) {
    // The cases cover zero days, 29 February in 2012, 1 March after 28 February 2011, a year's
    // end, and 31 days from 30 January passing 29 February.
    struct Case {
        TQor_Date from;
        unsigned days;
        TQor_Date to;
    } cases[] = {
        {{2012, 2, 25}, 0, {2012, 2, 25}}, {{2012, 2, 28}, 1, {2012, 2, 29}},
        {{2011, 2, 28}, 1, {2011, 3, 1}},  {{2012, 12, 31}, 1, {2013, 1, 1}},
        {{2012, 1, 30}, 31, {2012, 3, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddDays(c.from, c.days), c.to);
    // The label number is padded to three digits.
    EXPECT_EQ(LabelName(1), "ETYKIETA_001.TXT");
}

} // namespace
