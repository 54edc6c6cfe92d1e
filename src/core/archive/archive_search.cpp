#include "archive/archive_search.h"

#include "common/text.h"
#include "platform/read_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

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

// Boyer-Moore-Horspool over the raw bytes with the fold table applied while
// comparing, as grep -i does: no folded copy of the text is made, and most
// bytes are skipped. The shift of a byte is that of its folded letter, so
// every spelling of a letter (Ż, ż, Z, z) moves the window alike.
class FoldedSearcher {
  public:
    explicit FoldedSearcher(std::string folded) : fPattern(std::move(folded)) {
        const std::size_t m = fPattern.size();
        fShift.fill(m);
        for (std::size_t i = 0; i + 1 < m; ++i)
            for (unsigned b = 0; b < 256; ++b)
                if (kFold[b] == static_cast<unsigned char>(fPattern[i])) fShift[b] = m - 1 - i;
    }

    // The position of the first match at or after `from`, or npos.
    std::size_t Find(std::string_view text, std::size_t from) const {
        const std::size_t m = fPattern.size();
        const auto* t = reinterpret_cast<const unsigned char*>(text.data());
        const auto* p = reinterpret_cast<const unsigned char*>(fPattern.data());
        const unsigned char lastOfPattern = p[m - 1];
        for (std::size_t i = from; i + m <= text.size();) {
            const unsigned char last = t[i + m - 1];
            if (kFold[last] == lastOfPattern) {
                std::size_t j = 0;
                while (j + 1 < m && kFold[t[i + j]] == p[j])
                    ++j;
                if (j + 1 >= m) return i;
            }
            i += fShift[last];
        }
        return std::string_view::npos;
    }

  private:
    std::string fPattern;
    std::array<std::size_t, 256> fShift{};
};

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads the whole file into `buffer` (reused between files, grown but never
// cleared, so no byte is zeroed only to be overwritten); false when it cannot
// be read. `length` is the number of bytes read.
bool ReadInto(const std::filesystem::path& path, std::vector<char>& buffer, std::size_t& length) {
    length = 0;
    std::unique_ptr<std::FILE, FileClose> file(OpenFileForReading(path));
    if (!file) return false;
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        if (buffer.size() < length + kChunk) buffer.resize(length + kChunk);
        const std::size_t got = std::fread(buffer.data() + length, 1, kChunk, file.get());
        length += got;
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
    const FoldedSearcher searcher(folded);
    std::vector<char> buffer;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            summary.Cancelled = true;
            return summary;
        }
        const ArchiveItem& item = items[index];
        if (!Searchable(item)) continue;
        std::size_t length = 0;
        // The listing took only regular files; a file replaced by a link since
        // is not followed.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(item.Path, ec)) ||
            !ReadInto(item.Path, buffer, length)) {
            ++summary.ItemsUnreadable;
            continue;
        }
        const std::string_view bytes(buffer.data(), length);
        ++summary.ItemsSearched;

        unsigned line = 1;
        std::size_t counted = 0; // line ends counted up to here
        std::size_t from = 0;
        for (;;) {
            const std::size_t at = searcher.Find(bytes, from);
            if (at == std::string_view::npos) break;
            line += static_cast<unsigned>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(counted),
                                                     bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
            const std::size_t lineStart = bytes.rfind('\n', at);
            const std::size_t begin = lineStart == std::string_view::npos ? 0 : lineStart + 1;
            std::size_t end = bytes.find('\n', at);
            if (end == std::string_view::npos) end = bytes.size();
            std::size_t textEnd = end;
            if (textEnd > begin && bytes[textEnd - 1] == '\r') --textEnd;
            ++summary.Matches;
            if (!onMatch({index, line, AnsiToUtf8(bytes.substr(begin, textEnd - begin))})) return summary;
            if (end == bytes.size()) break;
            counted = end + 1;
            ++line;
            from = end + 1;
        }
    }
    return summary;
}
