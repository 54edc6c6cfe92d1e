// Names of the archive tree and the rules that recognise printer numbers and
// folder names.
#include "archive/archive_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {
const std::string kArchive = "/arch/";

struct NameCase {
    const char* what;
    std::function<std::string()> form;
    std::string expected;
};

TEST(ArchiveNames, FormsEveryNameOfTheTree) {
    const std::string disk7 = "/arch/ABC_12345678.007/";
    const NameCase cases[] = {
        {"disk 7", [] { return DiskFolderPath(kArchive, "ABC 12345678", 7); }, disk7},
        {"disk 999", [] { return DiskFolderName("ABC 12345678", 999); }, "ABC_12345678.999"},
        {"case as received", [] { return DiskFolderName("abc 12345678", 7); }, "abc_12345678.007"},
        {"dated folder",
         [&] {
             return DatedFolderPath(disk7, TQor_Date{2012, 2, 25});
         },
         disk7 + "2012/02/25/"},
        {"report 25", [] { return ReportFileName(25); }, "0025.txt"},
        {"report 9999 by number", [] { return ReportFileName(9999); }, "9999.txt"},
        {"key of a stored report", [&] { return KeyFileOf(disk7 + "2012/02/25/0025.txt"); },
         disk7 + "2012/02/25/0025.skt"},
        {"root report", [] { return RootReportPath(kArchive, "ABC 12345678"); },
         "/arch/ABC_12345678_0000.txt"},
        {"root report key", [] { return KeyFileOf(RootReportPath(kArchive, "ABC 12345678")); },
         "/arch/ABC_12345678_0000.skt"},
        {"report 9999", [&] { return Report9999Path(disk7); }, disk7 + "9999.txt"},
        {"disk key file", [&] { return DiskKeyFilePath(disk7, "ABC 12345678", 7); },
         disk7 + "ABC_12345678_007.skt"},
        {"label stored as sent", [] { return LabelFileName("etykieta_001.txt"); }, "etykieta_001.txt"},
        {"label key", [] { return LabelKeyFileName("etykieta_001.txt"); }, "etykieta_001.skt"},
        {"label key upper", [] { return LabelKeyFileName("ETYKIETA_012.TXT"); }, "ETYKIETA_012.skt"},
        {"verify label text", [] { return VerifyLabelNames(5).Text; }, "etykieta_005.txt"},
        {"verify label key", [] { return VerifyLabelNames(5).Key; }, "etykieta_005.skt"},
        // windows-1250 0xA3 is the letter L with stroke (U+0141).
        {"windows-1250 prefix",
         [] {
             return DiskFolderName("\xA3"
                                   "BC 12345678",
                                   1);
         },
         "\xC5\x81"
         "BC_12345678.001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.form(), c.expected) << c.what;
}

TEST(ArchiveNames, ChecksPrinterNumbers) {
    struct Case {
        const char* candidate;
        const char* reference; // nullptr: none
        bool valid;
    } cases[] = {
        {"ABC 12345678", nullptr, true},         {"abc 12345678", nullptr, true},
        {"1BC 12345678", nullptr, true},                                          // second character a letter
        {"12C 12345678", nullptr, true},                                          // third character a letter
        {"12  12345678", nullptr, true},                                          // third character a space
        {"123 12345678", nullptr, false},                                         // no letter where it counts
        {"ABC-12345678", nullptr, false},                                         // separator
        {"ABC_12345678", nullptr, true},         {"ABC 1234567", nullptr, false}, // 11 characters
        {"ABC 123456789", nullptr, false},       {"ABC 1234567X", nullptr, false},
        {"ABC +1234567", nullptr, true},  // a sign is an integer form
        {"ABC  1234567", nullptr, false}, // blanks are not
        {"ABC_12345678", "ABC 12345678", true},  {"abc 12345678", "ABC 12345678", true},
        {"ABD 12345678", "ABC 12345678", false}, {"ABC 12345678", "ABC 12345679", false},
    };
    for (const auto& c : cases) {
        auto ref = c.reference ? std::optional<std::string_view>(c.reference) : std::nullopt;
        EXPECT_EQ(IsValidCashRegister(c.candidate, ref), c.valid)
            << c.candidate << " / " << (c.reference ? c.reference : "-");
    }
}

TEST(ArchiveNames, RecognisesArchiveNames) {
    struct Case {
        const char* text;
        int kind;
        bool valid;
    } cases[] = {
        {"20120229", 2, true},   {"20110229", 2, false}, {"20000229", 1, true},   {"21000229", 12, false},
        {"20121231", 12, true},  {"20121301", 3, false}, {"20120100", 3, false},  {"1999x101", 3, false},
        {"20120229", 13, false}, {"2012", 20, true},     {"1999", 20, false},     {"9999", 20, true},
        {"10000", 20, false},    {"year", 20, false},    {"02", 21, true},        {"12", 21, true},
        {"13", 21, false},       {"0", 21, false},       {"0025.TXT", 22, true},  {"00025.txt", 22, false},
        {"0000.txt", 22, false}, {"9999.txt", 22, true}, {"00x5.txt", 22, false}, {"0025.skt", 22, false},
        {"0025.txt", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidArchiveName(c.text, c.kind), c.valid) << c.text << " kind " << c.kind;
}

TEST(ArchiveNames, RecognisesLabelNames) {
    EXPECT_TRUE(IsValidLabelName("ETYKIETA_001.TXT"));
    EXPECT_TRUE(IsValidLabelName("etykieta_999.txt"));
    EXPECT_FALSE(IsValidLabelName("ETYKIETA_000.TXT")); // number below 1
    EXPECT_FALSE(IsValidLabelName("ETYKIETA_0A1.TXT"));
    EXPECT_FALSE(IsValidLabelName("ETYKIETA_001.TX")); // ".TXT" cut short
    EXPECT_FALSE(IsValidLabelName("ETYKIETB_001.TXT"));
    EXPECT_FALSE(IsValidLabelName("ETYKIETA_01.TXT")); // ".TXT" not at position 13
}

// A printer-supplied field must never name a place outside the archive.
TEST(ArchiveNames, RefusesHostilePrinterNumbersAndLabels) {
    // "..  12345678" and ".AB 12345678" pass the number check but name hidden folders.
    const char* numbers[] = {"A/. 12345678", "../ 12345678", "A\\B 12345678", "A\nB 12345678",
                             "AB",           "..  12345678", ".AB 12345678"};
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(IsSafeCashRegister(number));
        EXPECT_THROW(DiskFolderPath(kArchive, number, 1), EUnsafeName);
        EXPECT_THROW(RootReportPath(kArchive, number), EUnsafeName);
        EXPECT_THROW(DiskKeyFilePath(kArchive, number, 1), EUnsafeName);
    }
    // Passes the printer number check, yet could never be used for a name.
    EXPECT_TRUE(IsValidCashRegister("A/. 12345678"));

    // A 17-byte field without its NUL: the 17th character lands after ".TXT".
    const char* labels[] = {"ETYKIETA_001.TXT/", "ETYKIETA_001.TXT\x01", "ETYKIETA_+01.TXT\\",
                            "ETYKIETA_001.TXTZ", "ETYKIETA_001.TXT ",    "ETYKIETA_001.TXT."};
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(IsValidLabelName(label));
        EXPECT_THROW(LabelFileName(label), EUnsafeName);
        EXPECT_THROW(LabelKeyFileName(label), EUnsafeName);
    }

    for (const char* component : {"", ".", "..", "...", ".hidden", "a/b", "a\tb", "trailing ", "trailing."})
        EXPECT_FALSE(IsSafeNameComponent(component)) << component;
    EXPECT_TRUE(IsSafeNameComponent("ABC_12345678.007"));
}
} // namespace
