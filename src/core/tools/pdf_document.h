#pragma once
// A small PDF writer for printed copies of archive texts: A4 pages of
// monospaced lines in the standard Courier fonts, which every PDF reader
// carries, so nothing is embedded. The fonts use an encoding that maps
// windows-1250 byte for byte (the printer's own code page, the Polish letters
// included), so report bytes go onto the page unchanged and text extraction
// gives the right letters back.
//
// Written as it goes: each page is flushed to the file when the next one
// begins, so memory stays small however many pages a document has.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

class TPdfDocument {
  public:
    static constexpr int kColumns = 92;      // characters a line holds
    static constexpr int kLinesPerPage = 68; // lines a page holds

    // Creates (or replaces) the file; throws std::system_error when it cannot.
    explicit TPdfDocument(const std::filesystem::path& path);
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    void BeginPage();
    // One line of windows-1250 text; a tab moves to the next multiple of 8,
    // other control bytes are left out, and a line longer than a page is
    // wide goes on in the next line. Throws std::logic_error without a page.
    void AddLine(std::string_view ansi, bool bold = false);
    // Lines still free on the current page (0 without a page).
    int LinesLeft() const;

    // Writes the page tree and the cross-reference table and closes the file;
    // throws std::system_error when the file cannot be written.
    void Finish();
    std::size_t Pages() const { return fPageObjects.size(); }

  private:
    int BeginObject();
    void FlushPage();
    void Check();

    std::filesystem::path fPath;
    std::ofstream fOut;
    std::vector<std::uint64_t> fOffsets; // of objects 1..n
    std::vector<int> fPageObjects;
    std::string fContent; // the current page's content stream
    int fLinesOnPage = 0;
    bool fInPage = false;
    bool fFinished = false;
};
