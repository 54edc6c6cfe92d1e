#pragma once
// What the archive viewer ("Przeglądarka archiwum") shows and does, without
// its window: the tree printer -> disk -> year -> month -> day -> item, the
// selected item's text and check result, the search with a date range and
// its results, and the PDF of chosen items. The tray's window draws it; a
// native Windows window can sit on the same model.
//
// The model only reads the archive (through TArchiveReader).
#include "archive/archive_reader.h"
#include "archive/archive_search.h"
#include "tools/archive_export.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TQor_Params;

inline constexpr std::string_view kArchiveViewerCaption = "Przeglądarka archiwum";

// One node of the tree. A leaf is an item (Item >= 0: an index into Items()).
struct ViewerNode {
    enum class Level { Printer, Disk, Year, Month, Day, Item };
    Level Kind = Level::Printer;
    std::string Caption; // "ABC 12345678", "dysk 007", "2012", "02 luty", "25", "raport 0025"
    int Item = -1;
    std::vector<ViewerNode> Children;
};

// A search result as the results list shows it.
struct ViewerSearchResult {
    int Item = -1;
    unsigned Line = 0;
    std::string Caption; // "2012-02-25  raport 0025 (ABC 12345678, dysk 007), wiersz 12: Ser żółty"
};

class TArchiveViewerModel {
  public:
    // Over the archive of the settings: its folder and its current report
    // (in progress while it has no key file) are read at each Refresh.
    explicit TArchiveViewerModel(TQor_Params& aParams);
    // Over a given archive folder (tests, a folder chosen by hand).
    explicit TArchiveViewerModel(std::filesystem::path archiveDir);

    // Lists the archive again and rebuilds the tree; the selection is kept
    // when its item is still there. A missing archive folder throws.
    void Refresh();

    const std::filesystem::path& ArchiveDir() const { return fArchiveDir; }
    const std::vector<ArchiveItem>& Items() const { return fItems; }
    const std::vector<ViewerNode>& Tree() const { return fTree; }
    // Every item below a node (the node itself for a leaf), in tree order.
    static void CollectItems(const ViewerNode& node, std::vector<int>& out);

    // Selects an item (-1: none): reads its text and checks it.
    void Select(int item);
    int Selected() const { return fSelected; }
    const std::string& Text() const { return fText; }       // UTF-8; empty without a selection
    const std::string& Heading() const { return fHeading; } // ItemHeading of the selection
    const std::optional<ItemCheck>& Check() const { return fCheck; }
    // "zgodny z kluczem" / "niezgodny z kluczem ..." / "w toku ..."; empty without a selection.
    std::string CheckCaption() const;
    // Whether the check result is shown as good (green) - only an authentic item.
    bool CheckGood() const { return fCheck && fCheck->Authentic(); }

    // The search: phrase and date range (days included; without a date the
    // range is open on that side, and undated items are searched too).
    std::string SearchText;
    std::optional<TQor_Date> SearchFrom, SearchTo;
    // The items the search will look at.
    std::vector<ArchiveItem> SearchItemsInRange() const;
    // Clears the results, then searches; each result is appended and handed to
    // `onResult` as it is found (from the calling thread). Use
    // SearchItemsInRange and AddResult to search on another thread instead.
    SearchSummary Search(const std::function<void(const ViewerSearchResult&)>& onResult = {},
                         const std::atomic<bool>* cancel = nullptr);
    void ClearResults() { fResults.clear(); }
    // Appends a match of a search over `searched` (SearchItemsInRange) and returns the result.
    const ViewerSearchResult& AddResult(const std::vector<ArchiveItem>& searched, const SearchMatch& match);
    const std::vector<ViewerSearchResult>& Results() const { return fResults; }
    // Opens a result: selects its item.
    void OpenResult(int index);
    // The items of the results, each once, in the order found.
    std::vector<int> ResultItems() const;

    // "Zapisz PDF…": the chosen items (indexes into Items()) as a PDF.
    ExportSummary SavePdf(const std::vector<int>& items, const std::filesystem::path& pdf,
                          const ExportProgress& progress = {}) const;
    std::vector<ArchiveItem> ItemsAt(const std::vector<int>& items) const;

  private:
    TQor_Params* fParams = nullptr;
    std::filesystem::path fArchiveDir;
    std::vector<ArchiveItem> fItems;
    std::vector<ViewerNode> fTree;
    int fSelected = -1;
    std::string fText, fHeading;
    std::optional<ItemCheck> fCheck;
    std::vector<ViewerSearchResult> fResults;
};
