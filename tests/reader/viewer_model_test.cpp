// The archive viewer's model: its tree, the selected item's text and check,
// the search with a date range and the PDF of the results.
#include "reader_fixture.h"
#include "tools/ArchiveViewer_model.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Builds an indented text picture of the tree, depth first: each node gives its caption on its own
// line, indented two spaces per level, followed by its children one level deeper. For example, a
// report under printer, disk, year, month and day is at depth 5 and gets ten spaces. An empty node
// list gives an empty string.
std::string Outline(const std::vector<ViewerNode>& nodes, int depth = 0) {
    std::string text;
    for (const auto& n : nodes)
        text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + n.Caption + "\n" +
                Outline(n.Children, depth + 1);
    return text;
}

using ViewerModel = SimulatedArchive;

TEST_F(ViewerModel, TreeRunsFromPrinterToDay) {
    const TArchiveViewerModel model(Archive());
    EXPECT_EQ(Outline(model.Tree()), "ABC 12345678\n"
                                     "  raport główny\n"
                                     "  dysk 007\n"
                                     "    etykieta 001\n"
                                     "    2012\n"
                                     "      02 luty\n"
                                     "        25\n"
                                     "          raport 0001\n"
                                     "          raport 0002\n"
                                     "          raport 0003\n"
                                     "          raport 0004\n"
                                     "        26\n"
                                     "          raport 0005\n"
                                     "          raport 0006\n"
                                     "    raport w toku 0007\n"
                                     "    klucz dysku 007\n");
    std::vector<int> below;
    // Tree()[0] is the printer node, its Children[1] is the disk (Children[0] is the root report),
    // and that node's Children[1] is the year (Children[0] is the label). The six dated reports
    // lie below the year, but the in-progress report and the disk key sit beside it, so
    // CollectItems must find exactly six.
    TArchiveViewerModel::CollectItems(model.Tree()[0].Children[1].Children[1], below); // the year
    EXPECT_EQ(below.size(), 6u);
}

TEST_F(ViewerModel, SelectionShowsTextAndCheckAndFollowsARefresh) {
    { std::ofstream(Report(4), std::ios::app) << "!"; }
    TArchiveViewerModel model(Archive());
    const auto& items = model.Items();
    // Gives the position in Items() of the item with the given path. A path that is not listed
    // gives items.size().
    const auto index = [&](const fs::path& p) {
        return static_cast<int>(
            std::find_if(items.begin(), items.end(), [&](auto& i) { return i.Path == p; }) - items.begin());
    };
    model.Select(index(Report(1)));
    EXPECT_NE(model.Text().find("PARAGON FISKALNY"), std::string::npos);
    EXPECT_EQ(model.Heading(), "ABC 12345678  dysk 007  2012-02-25  raport 0001");
    EXPECT_EQ(model.CheckCaption(), "zgodny z kluczem");
    EXPECT_TRUE(model.CheckGood());

    model.Select(index(Report(4)));
    EXPECT_EQ(model.CheckCaption(), "niezgodny z kluczem");
    EXPECT_FALSE(model.CheckGood());

    // Removing the file beside report 4 must change its caption to the variant below. After
    // Refresh rebuilds the item list, the selection must still point at the same path.
    fs::remove(Disk() / "2012" / "02" / "25" / "0004.skt");
    model.Refresh();
    ASSERT_GE(model.Selected(), 0);
    EXPECT_EQ(model.Items()[model.Selected()].Path, Report(4));
    EXPECT_EQ(model.CheckCaption(), "niezgodny z kluczem (brak pliku klucza)");
}

TEST_F(ViewerModel, SearchInARangeOpensResultsAndSavesThemAsPdf) {
    TArchiveViewerModel model(Archive());
    // The search text is upper case without the diacritic, yet the expected hit reads
    // "Dziękujemy". The search therefore has to match across both differences.
    model.SearchText = "DZIEKUJEMY";
    // A start date of the second day leaves only reports 5 and 6 to search, which is why
    // ItemsSearched is 2.
    model.SearchFrom = TQor_Date{2012, 2, 26};
    std::vector<std::string> streamed;
    // Each result is passed to the callback as it is found, and the summary comes back once the
    // search ends.
    const auto summary = model.Search([&](const ViewerSearchResult& r) { streamed.push_back(r.Caption); });
    EXPECT_EQ(summary.ItemsSearched, 2u);
    ASSERT_EQ(streamed.size(), 2u);
    // rfind at position 0 checks only the prefix, so the line number after "wiersz " is not
    // pinned.
    EXPECT_EQ(streamed[0].rfind("2012-02-26  raport 0005 (ABC 12345678, dysk 007), wiersz ", 0), 0u)
        << streamed[0];
    EXPECT_NE(streamed[0].find(": Dziękujemy i zapraszamy ponownie"), std::string::npos) << streamed[0];

    // Result 1 is the second hit, so opening it must select report 6.
    model.OpenResult(1);
    EXPECT_EQ(model.Items()[model.Selected()].Number, 6u);

    const fs::path pdf = copy_.path() / "wyniki.pdf";
    const auto saved = model.SavePdf(model.ResultItems(), pdf);
    EXPECT_EQ(saved.Items, 2u);
    // Two reports gave two pages here.
    EXPECT_EQ(saved.Pages, 2u);
    EXPECT_TRUE(fs::exists(pdf));
    // A target inside the archive's disk folder is refused with EExportRefused, so an export never
    // writes into the archive.
    EXPECT_THROW(model.SavePdf(model.ResultItems(), Disk() / "w archiwum.pdf"), EExportRefused);
}

} // namespace
