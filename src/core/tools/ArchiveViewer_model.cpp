/*
 * Builds the archive viewer's state from one listing of the archive. Refresh takes the folder and
 * the current report, read under the settings lock when the model is built over the settings. It
 * lists the items with TArchiveReader and hangs each item's index into a tree of captions. Select
 * fills the heading, check and text of one item. Search and AddResult map matches over the
 * date-filtered items back to indexes into the full list, and OpenResult, ResultItems and SavePdf
 * use those indexes.
 */
#include "tools/ArchiveViewer_model.h"

#include "settings/TQor_Params_class.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

namespace {

const char* const kMonthNames[] = {"styczeń", "luty",     "marzec",   "kwiecień",    "maj",      "czerwiec",
                                   "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};

std::string Digits(unsigned n, int width) {
    char text[16];
    // A precision on an integer conversion pads with leading zeros to at least `width` digits:
    // Digits(7, 3) is "007" and Digits(2012, 4) is "2012".
    std::snprintf(text, sizeof text, "%.*u", width, n);
    return text;
}

// The child with this caption, made when missing: children keep the order of
// the sorted items.
ViewerNode& Child(std::vector<ViewerNode>& children, ViewerNode::Level kind, const std::string& caption) {
    // The search is linear by level and caption. Items are visited in listing order, so siblings
    // appear in the order in which their first item was listed.
    for (auto& c : children)
        if (c.Kind == kind && c.Caption == caption) return c;
    children.push_back({kind, caption, -1, {}});
    return children.back();
}

std::string LeafCaption(const ArchiveItem& item) {
    std::string caption = ItemTitle(item);
    // A part file gets no in-progress mark, even while it is in progress.
    if (item.InProgress && item.Kind != ArchiveItemKind::PartFile) caption += " (w toku)";
    return caption;
}

} // namespace

TArchiveViewerModel::TArchiveViewerModel(TQor_Params& aParams) : fParams(&aParams) {
    Refresh();
}

TArchiveViewerModel::TArchiveViewerModel(std::filesystem::path archiveDir)
    : fArchiveDir(std::move(archiveDir)) {
    Refresh();
}

void TArchiveViewerModel::Refresh() {
    std::string current;
    if (fParams != nullptr) {
        std::lock_guard lock(fParams->SettingsLock);
        fArchiveDir = fParams->FArchiveDir;
        current = fParams->fCurrentReportFile;
    }
    // The selection is remembered by its path, because the new listing may put the same item at
    // another index or drop it.
    const std::filesystem::path selectedPath =
        fSelected >= 0 ? fItems[fSelected].Path : std::filesystem::path();
    fItems = TArchiveReader(fArchiveDir, current).List();
    fResults.clear();
    fTree.clear();
    for (std::size_t i = 0; i < fItems.size(); ++i) {
        const ArchiveItem& item = fItems[i];
        ViewerNode* parent = &Child(fTree, ViewerNode::Level::Printer, item.Printer);
        // Disk 0 means no disk level, so such items hang below the printer. Undated items hang
        // directly below their printer or disk node.
        if (item.Disk != 0)
            parent = &Child(parent->Children, ViewerNode::Level::Disk, "dysk " + Digits(item.Disk, 3));
        if (item.Date) {
            parent = &Child(parent->Children, ViewerNode::Level::Year, Digits(item.Date->Year, 4));
            parent = &Child(parent->Children, ViewerNode::Level::Month,
                            Digits(item.Date->Month, 2) + " " + kMonthNames[item.Date->Month - 1]);
            parent = &Child(parent->Children, ViewerNode::Level::Day, Digits(item.Date->Day, 2));
        }
        parent->Children.push_back({ViewerNode::Level::Item, LeafCaption(item), static_cast<int>(i), {}});
    }
    int again = -1;
    // With no selected path the loop does not run and the selection ends as -1. Otherwise Select
    // reads the found item's text again.
    for (std::size_t i = 0; i < fItems.size() && !selectedPath.empty(); ++i)
        if (fItems[i].Path == selectedPath) again = static_cast<int>(i);
    Select(again);
}

void TArchiveViewerModel::CollectItems(const ViewerNode& node, std::vector<int>& out) {
    // The traversal is pre-order: a node's own item comes before the items of its children.
    if (node.Item >= 0) out.push_back(node.Item);
    for (const auto& child : node.Children)
        CollectItems(child, out);
}

void TArchiveViewerModel::Select(int item) {
    // An index out of range becomes -1. The old text, heading and check are cleared before
    // anything is read, so when nothing is selected they stay empty.
    fSelected = item >= 0 && item < static_cast<int>(fItems.size()) ? item : -1;
    fText.clear();
    fHeading.clear();
    fCheck.reset();
    if (fSelected < 0) return;
    const ArchiveItem& selected = fItems[fSelected];
    fHeading = ItemHeading(selected);
    fCheck = CheckItem(selected);
    // A read failure becomes the shown text rather than an exception, and the heading and check
    // stay filled.
    try {
        fText = ReadItemText(selected);
    } catch (const std::exception& e) {
        fText = std::string("(nie można odczytać: ") + e.what() + ")";
    }
}

std::string TArchiveViewerModel::CheckCaption() const {
    if (!fCheck) return {};
    return std::string(CheckResultText(fCheck->Result));
}

std::vector<ArchiveItem> TArchiveViewerModel::SearchItemsInRange() const {
    std::vector<ArchiveItem> items;
    for (const auto& item : fItems) {
        // With no bound set, every item is kept, dated or not. With either bound set, undated
        // items are skipped.
        if (SearchFrom || SearchTo) {
            if (!item.Date) continue;
            // Year*10000 + Month*100 + Day orders like the date itself: 2012-02-25 gives 20120225,
            // which comes after 20120131.
            const auto key = [](const TQor_Date& d) { return d.Year * 10000 + d.Month * 100 + d.Day; };
            if (SearchFrom && key(*item.Date) < key(*SearchFrom)) continue;
            if (SearchTo && key(*item.Date) > key(*SearchTo)) continue;
        }
        items.push_back(item);
    }
    return items;
}

const ViewerSearchResult& TArchiveViewerModel::AddResult(const std::vector<ArchiveItem>& searched,
                                                         const SearchMatch& match) {
    // match.Item indexes `searched`, not fItems, so the item is found again by its path. When the
    // path is not found, Item stays -1, and ResultItems skips it.
    const ArchiveItem& item = searched[match.Item];
    ViewerSearchResult result;
    for (std::size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].Path == item.Path) result.Item = static_cast<int>(i);
    result.Line = match.Line;
    std::string where = item.Printer;
    if (item.Disk != 0) where += ", dysk " + Digits(item.Disk, 3);
    // For an all-space text, find_first_not_of gives npos. min clamps it to the size, so substr
    // yields an empty string instead of throwing.
    const std::size_t textStart = std::min(match.Text.find_first_not_of(' '), match.Text.size());
    result.Caption = (item.Date ? FormatIsoDate(*item.Date) + "  " : std::string()) + ItemTitle(item) + " (" +
                     where + "), wiersz " + std::to_string(match.Line) + ": " + match.Text.substr(textStart);
    fResults.push_back(std::move(result));
    // The returned reference lasts only until the next result is appended to fResults.
    return fResults.back();
}

SearchSummary TArchiveViewerModel::Search(const std::function<void(const ViewerSearchResult&)>& onResult,
                                          const std::atomic<bool>* cancel) {
    fResults.clear();
    const std::vector<ArchiveItem> searched = SearchItemsInRange();
    return SearchItems(
        searched, SearchText,
        [&](const SearchMatch& match) {
            const ViewerSearchResult& result = AddResult(searched, match);
            if (onResult) onResult(result);
            return true;
        },
        cancel);
}

void TArchiveViewerModel::OpenResult(int index) {
    if (index >= 0 && index < static_cast<int>(fResults.size())) Select(fResults[index].Item);
}

std::vector<int> TArchiveViewerModel::ResultItems() const {
    std::vector<int> items;
    std::set<int> seen;
    for (const auto& r : fResults)
        if (r.Item >= 0 && seen.insert(r.Item).second) items.push_back(r.Item);
    return items;
}

std::vector<ArchiveItem> TArchiveViewerModel::ItemsAt(const std::vector<int>& items) const {
    std::vector<ArchiveItem> chosen;
    for (const int i : items)
        if (i >= 0 && i < static_cast<int>(fItems.size())) chosen.push_back(fItems[i]);
    return chosen;
}

ExportSummary TArchiveViewerModel::SavePdf(const std::vector<int>& items, const std::filesystem::path& pdf,
                                           const ExportProgress& progress) const {
    return ExportPdf(fArchiveDir, ItemsAt(items), pdf, progress);
}
