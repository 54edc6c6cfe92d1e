#include "archive/archive_search.h"

#include "common/text.h"
#include "platform/read_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Letters of windows-1250 0xC0..0xFF by their base letter; '-' keeps the byte
// (the multiplication and division signs, sharp s, the dot above).
constexpr std::string_view kHighLetters = "raaaalccceeeeiiddnnoooo-ruuuuyt-"
                                          "raaaalccceeeeiiddnnoooo-ruuuuyt-";

constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> t{};
    for (unsigned i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (unsigned c = 'A'; c <= 'Z'; ++c)
        t[c] = static_cast<unsigned char>(c - 'A' + 'a');
    for (unsigned i = 0; i < 64; ++i)
        if (kHighLetters[i] != '-') t[0xC0 + i] = static_cast<unsigned char>(kHighLetters[i]);
    // Š Ś Ť Ž Ź, š ś ť ž ź, Ł Ą Ş Ż, ł ą ş ż, Ľ ľ, the no-break space.
    const unsigned char pairs[][2] = {
        {0x8A, 's'}, {0x8C, 's'}, {0x8D, 't'}, {0x8E, 'z'}, {0x8F, 'z'}, {0x9A, 's'}, {0x9C, 's'},
        {0x9D, 't'}, {0x9E, 'z'}, {0x9F, 'z'}, {0xA3, 'l'}, {0xA5, 'a'}, {0xAA, 's'}, {0xAF, 'z'},
        {0xB3, 'l'}, {0xB9, 'a'}, {0xBA, 's'}, {0xBF, 'z'}, {0xBC, 'l'}, {0xBE, 'l'}, {0xA0, ' '}};
    for (const auto& p : pairs)
        t[p[0]] = p[1];
    return t;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads the whole file into `bytes` (reused between files); false when it
// cannot be read.
bool ReadInto(const std::filesystem::path& path, std::string& bytes) {
    bytes.clear();
    std::unique_ptr<std::FILE, FileClose> file(OpenFileForReading(path));
    if (!file) return false;
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        const std::size_t old = bytes.size();
        bytes.resize(old + kChunk);
        const std::size_t got = std::fread(bytes.data() + old, 1, kChunk, file.get());
        bytes.resize(old + got);
        if (std::ferror(file.get())) return false;
        if (got < kChunk) return true;
    }
}

bool Searchable(const ArchiveItem& item) {
    if (item.InProgress) return false;
    return item.Kind == ArchiveItemKind::Report || item.Kind == ArchiveItemKind::RootReport ||
           item.Kind == ArchiveItemKind::Label;
}

} // namespace

unsigned char FoldSearchByte(unsigned char ansi) {
    return kFold[ansi];
}

std::string FoldSearchPhrase(std::string_view utf8) {
    std::string folded = Utf8ToAnsi(utf8);
    for (char& c : folded)
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    return folded;
}

SearchSummary SearchItems(const std::vector<ArchiveItem>& items, std::string_view phrase,
                          const std::function<bool(const SearchMatch&)>& onMatch,
                          const std::atomic<bool>* cancel) {
    SearchSummary summary;
    const std::string folded = FoldSearchPhrase(phrase);
    if (folded.empty()) return summary;
    const std::boyer_moore_horspool_searcher searcher(folded.begin(), folded.end());
    std::string bytes, foldedBytes;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            summary.Cancelled = true;
            return summary;
        }
        const ArchiveItem& item = items[index];
        if (!Searchable(item)) continue;
        // The listing took only regular files; a file replaced by a link since
        // is not followed.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(item.Path, ec)) ||
            !ReadInto(item.Path, bytes)) {
            ++summary.ItemsUnreadable;
            continue;
        }
        ++summary.ItemsSearched;
        foldedBytes.resize(bytes.size());
        std::transform(bytes.begin(), bytes.end(), foldedBytes.begin(),
                       [](char c) { return static_cast<char>(kFold[static_cast<unsigned char>(c)]); });

        unsigned line = 1;
        std::size_t counted = 0; // line ends counted up to here
        auto from = foldedBytes.begin();
        for (;;) {
            const auto hit = std::search(from, foldedBytes.end(), searcher);
            if (hit == foldedBytes.end()) break;
            const std::size_t at = static_cast<std::size_t>(hit - foldedBytes.begin());
            line += static_cast<unsigned>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(counted),
                                                     bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
            const std::size_t begin =
                bytes.rfind('\n', at) == std::string::npos ? 0 : bytes.rfind('\n', at) + 1;
            std::size_t end = bytes.find('\n', at);
            if (end == std::string::npos) end = bytes.size();
            std::size_t textEnd = end;
            if (textEnd > begin && bytes[textEnd - 1] == '\r') --textEnd;
            ++summary.Matches;
            if (!onMatch({index, line, AnsiToUtf8(std::string_view(bytes).substr(begin, textEnd - begin))}))
                return summary;
            if (end == bytes.size()) break;
            counted = end + 1;
            ++line;
            from = foldedBytes.begin() + static_cast<std::ptrdiff_t>(end + 1);
        }
    }
    return summary;
}
