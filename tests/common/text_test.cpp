/*
 * Checks the small text and date helpers: appending a trailing separator, reading a fixed-width
 * field, the round trip between the single-byte code page and UTF-8, strict decimal parsing and
 * month lengths.
 */
#include "common/TQor_Date.h"
#include "common/text.h"

#include <gtest/gtest.h>

TEST(AddLastChar, AppendsOnlyWhenMissing) {
    // An empty string stays empty rather than becoming the separator alone.
    EXPECT_EQ(AddLastChar("", '/'), "");
    EXPECT_EQ(AddLastChar("/a", '/'), "/a/");
    EXPECT_EQ(AddLastChar("/a/", '/'), "/a/");
}

TEST(ReadField, StopsAtNulOrWidth) {
    const std::uint8_t withNul[13] = {'A', 'B', 'C', ' ', '1', 0, 'X'};
    EXPECT_EQ(ReadField(withNul, 13), "ABC 1");
    const std::uint8_t full[14] = {'A', 'B', 'C', ' ', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Z'};
    // With no NUL in the first 13 bytes the field is cut at the width, so the 14th byte 'Z' is
    // never part of it.
    EXPECT_EQ(ReadField(full, 13).size(), 13u);
}

TEST(Cp1250, PolishLettersRoundTrip) {
    const std::string ansi = "Zawarto\x9C\xE6 \xA3\xF3\x64\x9F"; // "Zawartość Łódź"
    EXPECT_EQ(AnsiToUtf8(ansi), "Zawartość Łódź");
    EXPECT_EQ(Utf8ToAnsi("Zawartość Łódź"), ansi);
    std::string all;
    // Bytes 1 to 255 must each survive the trip to UTF-8 and back; a character outside the code
    // page comes back as '?'.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    EXPECT_EQ(Utf8ToAnsi("日"), "?");
}

TEST(TryStrToInt, DecimalWithOptionalSignOnly) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Leading or trailing spaces, a hex prefix, a lone sign, two signs and a value beyond the
    // 32-bit range are each refused.
    for (auto c :
         {Case{"12345678", true, 12345678}, Case{"+1234567", true, 1234567}, Case{"-1234567", true, -1234567},
          Case{"", false, 0}, Case{" 1", false, 0}, Case{"1 ", false, 0}, Case{"0x10", false, 0},
          Case{"+", false, 0}, Case{"+-1", false, 0}, Case{"99999999999", false, 0}}) {
        std::int32_t v = 0;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Dates, MonthLengths) {
    EXPECT_EQ(DaysInMonth(2012, 2), 29u);
    EXPECT_EQ(DaysInMonth(2011, 2), 28u);
    EXPECT_EQ(DaysInMonth(1900, 2), 28u);
    EXPECT_EQ(DaysInMonth(2000, 2), 29u);
    // Year 0 is divisible by 400, so February has 29 days; month 13 gives 0 rather than failing.
    EXPECT_EQ(DaysInMonth(0, 2), 29u);
    EXPECT_EQ(DaysInMonth(2012, 13), 0u);
}
