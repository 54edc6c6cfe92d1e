// Names of the archive tree and the rules that recognise printer numbers and
// folder names.
#include "archive/archive_names.h"
#include "common/folder_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {
const std::string kArchive = "/arch/";

// `path` with each '/' written as the system's own separator, as the archive
// forms the folders below the folder it is given.
std::string Native(std::string path) {
    for (char& c : path)
        if (c == '/') c = kFolderSeparator;
    return path;
}

struct NameCase {
    const char* what;
    std::function<std::string()> form;
    std::string expected;
};

TEST(ArchiveNames, FormsEveryNameOfTheTree) {
    const std::string disk7 = "/arch/ABC_12345678.007" + Native("/");
    const NameCase cases[] = {
        {"disk 7", [] { return DiskFolderPath(kArchive, "ABC 12345678", 7); }, disk7},
        {"disk 999", [] { return DiskFolderName("ABC 12345678", 999); }, "ABC_12345678.999"},
        {"case as received", [] { return DiskFolderName("abc 12345678", 7); }, "abc_12345678.007"},
        {"dated folder",
         [&] {
             return DatedFolderPath(disk7, TQor_Date{2012, 2, 25});
         },
         disk7 + Native("2012/02/25/")},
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
// The printer number's two forms: a space on the link and in the settings, '_'
// in names; whatever form comes in, the wanted one goes out.
TEST(ArchiveNames, SwapsThePrinterNumbersSeparator) {
    struct Case {
        const char* in;
        const char* link;
        const char* name;
    } cases[] = {
        {"ABC 12345678", "ABC 12345678", "ABC_12345678"},
        {"abc_12345678", "abc 12345678", "abc_12345678"},
        {"ABC-12345678", "ABC 12345678", "ABC_12345678"},
        {"ABC", "ABC", "ABC"}, // too short to have a separator
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrinterInLinkForm(c.in), c.link) << c.in;
        EXPECT_EQ(PrinterInNameForm(c.in), c.name) << c.in;
    }
}

// Every name the archiver forms is recognised by the reader and the auditor,
// and taken apart gives back what it was made of, up to the number limits.
TEST(ArchiveNames, NamesBuiltAreTakenApartAgain) {
    for (const char* printer : {"ABC 12345678", "abc_12345678", "1BC 00000001"}) {
        for (int disk : {1, 7, int{kMaxDisk}}) {
            SCOPED_TRACE(std::string(printer) + " disk " + std::to_string(disk));
            const std::string folder = DiskFolderName(printer, disk);
            const auto parts = ParseDiskFolderName(folder);
            ASSERT_TRUE(parts.has_value()) << folder;
            EXPECT_EQ(parts->Printer, PrinterInLinkForm(printer));
            EXPECT_EQ(parts->Disk, static_cast<unsigned>(disk));
            const std::string diskDir = DiskFolderPath(kArchive, printer, disk);
            EXPECT_EQ(diskDir + DiskKeyFileNameOf(folder),
                      DiskKeyFilePath(diskDir, printer, static_cast<unsigned>(disk)));
            EXPECT_EQ(diskDir, kArchive + folder + kFolderSeparator);
        }
        const std::string root = RootReportPath(kArchive, printer).substr(kArchive.size());
        EXPECT_TRUE(IsRootReportName(root)) << root;
        EXPECT_TRUE(IsRootKeyName(KeyFileOf(root))) << root;
        EXPECT_EQ(ParseRootReportName(root), PrinterInLinkForm(printer));
        EXPECT_EQ(ParseRootReportName(KeyFileOf(root)), PrinterInLinkForm(printer));
    }
    for (unsigned report : {1u, 25u, unsigned{kMaxReport}, unsigned{kReport9999}}) {
        const std::string name = ReportFileName(report);
        EXPECT_TRUE(IsReportName(name)) << name;
        EXPECT_EQ(ReportNumberOf(name), report);
        EXPECT_TRUE(IsReportKeyName(KeyFileOf(name))) << name;
    }
    // The root report's number has no file of its own in a disk folder.
    EXPECT_FALSE(IsReportName(ReportFileName(0)));
    EXPECT_FALSE(IsReportKeyName(KeyFileOf(ReportFileName(0))));
    for (unsigned label : {1u, 42u, unsigned{kMaxLabel}}) {
        const LabelNames names = VerifyLabelNames(label);
        EXPECT_TRUE(IsLabelName(names.Text)) << names.Text;
        EXPECT_EQ(LabelNumberOf(names.Text), label);
        EXPECT_EQ(LabelKeyFileName(names.Text), names.Key);
        EXPECT_TRUE(IsLabelKeyName(names.Key)) << names.Key;
    }
}

TEST(ArchiveNames, RefusesNamesOutsideTheRules) {
    const char* notDiskFolders[] = {
        "ABC 12345678.007",  // the link's separator
        "ABC_12345678.000",  // below the first disk
        "ABC_12345678.07",   // two digits
        "ABC_12345678.0071", // four digits
        "ABC_1234567X.007",  // not a number
        "123_12345678.007",  // no letter where the prefix needs one
        "ABC_12345678_007",  // the disk key's form
    };
    for (const char* name : notDiskFolders) {
        EXPECT_FALSE(IsDiskFolderName(name)) << name;
        EXPECT_FALSE(ParseDiskFolderName(name).has_value()) << name;
        EXPECT_THROW(DiskKeyFileNameOf(name), std::invalid_argument) << name;
    }
    for (const char* name : {"ABC_12345678_0001.txt", "ABC 12345678_0000.txt", "ABC_12345678_0000.TXT.bak"})
        EXPECT_FALSE(ParseRootReportName(name).has_value()) << name;
    for (const char* name : {"0000.txt", "+025.txt", "025.txt", "0025.skt", "x0025.txt"})
        EXPECT_FALSE(IsReportName(name)) << name;
    for (const char* name : {"0000.skt", "0025.txt", "+025.skt"})
        EXPECT_FALSE(IsReportKeyName(name)) << name;
    for (const char* name : {"ETYKIETA_000.TXT", "ETYKIETA_001.skt", "ETYKIETA_001.TXT.txt"})
        EXPECT_FALSE(IsLabelName(name)) << name;
}

// The dated folders: exactly four and two ASCII digits, and a day that month has.
TEST(ArchiveNames, RecognisesDatedFolders) {
    struct Case {
        const char* year;
        const char* month;
        const char* day;
        bool yearOk, monthOk, dayOk;
    } cases[] = {
        {"2012", "02", "29", true, true, true},   {"2011", "02", "29", true, true, false},
        {"2012", "12", "31", true, true, true},   {"2012", "04", "31", true, true, false},
        {"1999", "01", "01", false, true, false}, {"+012", "01", "01", false, true, false},
        {"2012", "2", "01", true, false, false},  {"2012", "13", "01", true, false, false},
        {"2012", "+1", "01", true, false, false}, {"2012", "01", "1", true, true, false},
        {"2012", "01", "00", true, true, false},  {"12012", "01", "01", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.year) + "/" + c.month + "/" + c.day);
        EXPECT_EQ(IsYearFolderName(c.year), c.yearOk);
        EXPECT_EQ(IsMonthFolderName(c.month), c.monthOk);
        EXPECT_EQ(IsDayFolderName(c.year, c.month, c.day), c.dayOk);
    }
    // The folders the archiver makes for a date are the ones recognised.
    const std::string dated = DatedFolderPath("/", TQor_Date{2012, 2, 29});
    EXPECT_EQ(dated, "/" + Native("2012/02/29/"));
    EXPECT_TRUE(IsDayFolderName(dated.substr(1, 4), dated.substr(6, 2), dated.substr(9, 2)));
}
} // namespace
