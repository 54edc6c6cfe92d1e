// Searching the archive's texts: case and diacritics folded, matches with
// their line, streaming and cancellable.
#include "archive/archive_search.h"
#include "reader_fixture.h"
#include "text_files.h"

#include <gtest/gtest.h>

namespace {

struct Found {
    std::size_t item;
    unsigned line;
    std::string text;
};

std::vector<Found> Search(const std::vector<ArchiveItem>& items, std::string_view phrase) {
    std::vector<Found> found;
    SearchItems(items, phrase, [&](const SearchMatch& m) {
        found.push_back({m.Item, m.Line, m.Text});
        return true;
    });
    return found;
}

TEST(SearchFolding, FoldsCaseAndEveryPolishDiacritic) {
    EXPECT_EQ(FoldSearchPhrase("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż Zażółć"), "acelnoszz acelnoszz zazolc");
    EXPECT_EQ(FoldSearchPhrase("Ser 1,5l"), "ser 1,5l");
}

TEST(SearchLines, ReportsEachMatchingLineWithItsNumber) {
    TempDir archive;
    const auto day = archive.path() / "ABC_12345678.001" / "2013" / "01" / "02";
    WriteText(day / "0001.txt",
              "PARAGON\r\nSer \xAF\xD3\xA3TY 1 x 3,50\r\nzolty ser i \xBF\xF3\xB3ty\r\nkoniec");
    WriteText(day / "0002.txt", "nic tu nie ma\nZ\xD3\xA3TY");
    const auto items = TArchiveReader(archive.path()).List();
    ASSERT_EQ(items.size(), 2u);

    const auto found = Search(items, "żółty");
    ASSERT_EQ(found.size(), 3u); // one match per line, even with two on it
    EXPECT_EQ(found[0].line, 2u);
    EXPECT_EQ(found[0].text, "Ser ŻÓŁTY 1 x 3,50");
    EXPECT_EQ(found[1].line, 3u);
    EXPECT_EQ(found[2].item, 1u);
    EXPECT_EQ(found[2].line, 2u);
    EXPECT_EQ(found[2].text, "ZÓŁTY"); // last line without a line end

    EXPECT_TRUE(Search(items, "ser zolty x").empty());
    EXPECT_TRUE(Search(items, "").empty());
}

using SearchArchive = SimulatedArchive;

TEST_F(SearchArchive, StopsWhenToldAndWhenCancelled) {
    const auto items = TArchiveReader(Archive()).List();
    // Every receipt ends with this line: one match per stored report.
    EXPECT_EQ(Search(items, "DZIEKUJEMY").size(), 7u); // six reports and the root report

    std::size_t calls = 0;
    auto summary = SearchItems(items, "dziekujemy", [&](const SearchMatch&) { return ++calls < 2; });
    EXPECT_EQ(calls, 2u);

    std::atomic<bool> cancel{true};
    calls = 0;
    summary = SearchItems(
        items, "dziekujemy", [&](const SearchMatch&) { return ++calls, true; }, &cancel);
    EXPECT_TRUE(summary.Cancelled);
    EXPECT_EQ(calls, 0u);
}

} // namespace
