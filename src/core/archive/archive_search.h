#pragma once
// Searching the texts of archive items for a phrase, with letter case and
// diacritics ignored: "zolty" finds "ŻÓŁTY", "laka" finds "łąka". The texts
// are searched in the printer's code page (windows-1250), folded byte by
// byte, so nothing is converted but the lines that match.
//
// Streaming: each match is handed over as soon as it is found, one item is
// held in memory at a time, and the search stops between two items when it
// is cancelled.
#include "archive/archive_reader.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One windows-1250 byte folded for the search: a letter to its lower-case
// base letter (Ą and ą give a, Ł gives l, Ż and Ź give z, ...), the no-break
// space to a space; other bytes stay as they are.
unsigned char FoldSearchByte(unsigned char ansi);
// A UTF-8 phrase as the search looks for it: converted to windows-1250 and
// folded.
std::string FoldSearchPhrase(std::string_view utf8);

struct SearchMatch {
    std::size_t Item = 0; // index into the searched items
    unsigned Line = 0;    // 1-based line number
    std::string Text;     // the line in UTF-8, without its line end
};

// Searches the items' texts: stored reports, root reports and labels. Items
// in progress and disk keys are passed over, and so is an item that cannot be
// read (it is counted in the result). Each line holding the phrase gives one
// match; `onMatch` returning false ends the search. `cancel`, when given, is
// looked at before each item. An empty phrase finds nothing.
struct SearchSummary {
    std::size_t ItemsSearched = 0;
    std::size_t ItemsUnreadable = 0;
    std::size_t Matches = 0;
    bool Cancelled = false;
};
SearchSummary SearchItems(const std::vector<ArchiveItem>& items, std::string_view phrase,
                          const std::function<bool(const SearchMatch&)>& onMatch,
                          const std::atomic<bool>* cancel = nullptr);
