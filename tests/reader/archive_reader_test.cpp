// The archive reader over an archive the simulator stored: listing with
// filters, decoding, the check against key files, and what it must leave
// alone (reports still arriving, links, the lock file, staging folders).
#include "archive/archive_reader.h"
#include "archive/archive_search.h"
#include "reader_fixture.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Titles(const std::vector<ArchiveItem>& items) {
    std::vector<std::string> titles;
    for (const auto& item : items)
        titles.push_back(ItemTitle(item) + (item.Date ? " " + FormatIsoDate(*item.Date) : ""));
    return titles;
}

using ReaderTest = SimulatedArchive;

TEST_F(ReaderTest, ListsEveryItemInOrderAndFilters) {
    const TArchiveReader reader(Archive());
    const auto all = reader.List();
    EXPECT_EQ(Titles(all), (std::vector<std::string>{"raport główny", "etykieta 001",
                                                     "raport 0001 2012-02-25", "raport 0002 2012-02-25",
                                                     "raport 0003 2012-02-25", "raport 0004 2012-02-25",
                                                     "raport 0005 2012-02-26", "raport 0006 2012-02-26",
                                                     // the part file the printer opened for its next report
                                                     "raport w toku 0007", "klucz dysku 007"}));
    EXPECT_EQ(all[0].Printer, "ABC 12345678");
    EXPECT_EQ(all[2].Disk, 7u);
    EXPECT_EQ(all[2].Path, Report(1));
    EXPECT_EQ(all[2].KeyPath, Disk() / "2012" / "02" / "25" / "0001.skt");

    struct Case {
        const char* name;
        ItemFilter filter;
        std::size_t count;
    };
    const Case cases[] = {
        {"printer without separator, other case", {"abc12345678", {}, {}, {}}, 10},
        {"other printer", {"ABC 12345679", {}, {}, {}}, 0},
        {"disk 7", {"", 7u, {}, {}}, 9}, // the root report belongs to no disk
        {"disk 8", {"", 8u, {}, {}}, 0},
        {"one day", {"", {}, TQor_Date{2012, 2, 26}, TQor_Date{2012, 2, 26}}, 2},
        {"from a day on", {"", {}, TQor_Date{2012, 2, 25}, {}}, 6},
        {"up to a day", {"", {}, {}, TQor_Date{2012, 2, 25}}, 4},
        {"range before", {"", {}, TQor_Date{2011, 1, 1}, TQor_Date{2012, 2, 24}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader.List(c.filter).size(), c.count) << c.name;
}

TEST_F(ReaderTest, EveryItemOfASoundArchiveIsAuthentic) {
    const TArchiveReader reader(Archive());
    for (const auto& item : reader.List()) {
        const ItemCheck check = CheckItem(item);
        EXPECT_EQ(check.Result, item.InProgress ? ItemCheckResult::InProgress : ItemCheckResult::Authentic)
            << item.Path << ": " << check.Detail;
    }
    const auto item = reader.ItemAt(Report(3));
    ASSERT_TRUE(item);
    EXPECT_NE(ReadItemText(*item).find("Dziękujemy i zapraszamy ponownie"), std::string::npos);
}

TEST_F(ReaderTest, AChangedReportAndAMissingKeyFileAreNotAuthentic) {
    { std::ofstream(Report(2), std::ios::app) << "x"; }
    fs::remove(Disk() / "2012" / "02" / "26" / "0005.skt");
    std::ofstream(Disk() / "ETYKIETA_001.skt", std::ios::trunc) << "short";

    const TArchiveReader reader(Archive());
    std::map<std::string, ItemCheckResult> results;
    for (const auto& item : reader.List())
        results[ItemTitle(item)] = CheckItem(item).Result;
    EXPECT_EQ(results["raport 0002"], ItemCheckResult::Changed);
    EXPECT_EQ(results["raport 0005"], ItemCheckResult::KeyMissing);
    EXPECT_EQ(results["etykieta 001"], ItemCheckResult::Changed);
    EXPECT_EQ(results["raport 0001"], ItemCheckResult::Authentic);
    // The disk key covers the reports' own digests: a changed report breaks it.
    EXPECT_EQ(results["klucz dysku 007"], ItemCheckResult::Changed);
    EXPECT_EQ(CheckResultText(ItemCheckResult::Changed), "niezgodny z kluczem");
}

TEST_F(ReaderTest, ReportsStillArrivingAreInProgressNeverChecked) {
    // A part file at the top of the disk folder (the session left one: the
    // printer opened its next report), and a report being written in its dated folder that the settings name
    // as the current one (no key yet).
    WriteText(Disk() / "0007.txt", "        PARAGON FISKALNY\r\nSer \xBF\xF3\xB3ty\r\n");
    const fs::path current = Disk() / "2012" / "02" / "26" / "0008.txt";
    WriteText(current, "Ser \xBF\xF3\xB3ty\r\n");
    const TArchiveReader reader(Archive(), current.string());
    const auto items = reader.List();
    std::vector<const ArchiveItem*> inProgress;
    for (const auto& item : items)
        if (item.InProgress) inProgress.push_back(&item);
    ASSERT_EQ(inProgress.size(), 2u);
    EXPECT_EQ(inProgress[0]->Kind, ArchiveItemKind::Report);
    EXPECT_EQ(inProgress[0]->Number, 8u);
    EXPECT_EQ(inProgress[1]->Kind, ArchiveItemKind::PartFile);
    EXPECT_EQ(ItemTitle(*inProgress[1]), "raport w toku 0007");
    for (const auto* item : inProgress)
        EXPECT_EQ(CheckItem(*item).Result, ItemCheckResult::InProgress);

    // Without the settings' word the keyless dated report is just unkeyed.
    const auto eight = TArchiveReader(Archive()).ItemAt(current);
    ASSERT_TRUE(eight);
    EXPECT_EQ(CheckItem(*eight).Result, ItemCheckResult::KeyMissing);

    // The search never reads a report still arriving.
    std::vector<std::string> found;
    SearchItems(items, "zolty", [&](const SearchMatch& m) {
        found.push_back(items[m.Item].Path.string());
        return true;
    });
    for (const auto& path : found)
        EXPECT_EQ(path.find("0007.txt"), std::string::npos);
    EXPECT_EQ(std::count(found.begin(), found.end(), current.string()), 0);
}

TEST_F(ReaderTest, LeavesOutLinksSpecialNamesAndTheLockFile) {
    WriteText(Archive() / ".brantovel.lock", "");
    fs::create_directories(Archive() / ".brantovel-copy-1234" / "ABC_12345678.008" / "2012" / "02" / "25");
    WriteText(Archive() / ".brantovel-copy-1234" / "ABC_12345678.008" / "2012" / "02" / "25" / "0001.txt",
              "x");
    // A link to a disk folder and a link to a report, both under names the
    // archive uses.
    fs::create_directory_symlink(Disk(), Archive() / "ABC_12345678.009");
    fs::create_symlink(Report(1), Disk() / "2012" / "02" / "26" / "0009.txt");
    WriteText(Disk() / "2012" / "02" / "26" / ".0010.txt", "hidden");

    const TArchiveReader reader(Archive());
    const auto items = reader.List();
    EXPECT_EQ(items.size(), 10u);
    for (const auto& item : items)
        EXPECT_EQ(item.Disk == 7u || item.Kind == ArchiveItemKind::RootReport, true) << item.Path;
    EXPECT_FALSE(reader.ItemAt(Disk() / "2012" / "02" / "26" / "0009.txt"));
    EXPECT_FALSE(reader.ItemAt(Archive() / "ABC_12345678.009" / "2012" / "02" / "25" / "0001.txt"));
    EXPECT_THROW(ReadItemBytes(Disk() / "2012" / "02" / "26" / "0009.txt"), std::system_error);
    EXPECT_FALSE(reader.ItemAt(Archive().parent_path() / "elsewhere.txt"));
}

// A hand-made report holding every letter of the code page that Polish uses.
TEST(ReaderText, DecodesEveryPolishLetterOfTheCodePage) {
    TempDir archive;
    const std::string ansi = "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF \xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\r\n";
    const fs::path file = archive.path() / "ABC_12345678.001" / "2013" / "01" / "02" / "0001.txt";
    WriteText(file, ansi);
    const auto item = TArchiveReader(archive.path()).ItemAt(file);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Date, (TQor_Date{2013, 1, 2}));
    EXPECT_EQ(ReadItemText(*item), "ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż\r\n");
}

TEST(ReaderDates, ParsesOnlyCalendarDates) {
    EXPECT_EQ(ParseIsoDate("2012-02-29"), (TQor_Date{2012, 2, 29}));
    for (const char* bad : {"2011-02-29", "2012-2-29", "2012-13-01", "20120229", "2012-02-29x", ""})
        EXPECT_FALSE(ParseIsoDate(bad)) << bad;
    EXPECT_EQ(FormatIsoDate({2012, 2, 5}), "2012-02-05");
}

} // namespace
