/*
 * Writes a PDF file as it goes, so only the current page's content stream is held in memory. The
 * constructor writes the header, the catalogue, the two Courier fonts, their shared encoding and
 * the info object, and leaves slot 2 for the page tree. BeginPage opens a text block in fContent,
 * AddLine adds escaped pieces of at most kColumns characters and starts a new page when one is
 * full, and FlushPage writes the content stream and page object and records the page's number.
 * Finish writes the page tree last, puts its offset into the slot kept for it, then writes the
 * cross-reference table and trailer.
 */
#include "tools/pdf_document.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace {

// Objects fixed at the start: the catalogue, the page tree (written last, so
// its number is kept), the two fonts and their encoding.
constexpr int kCatalog = 1;
// These numbers are right only because the constructor numbers objects in exactly this order:
// catalogue, a placeholder for the page tree, regular font, bold font, encoding, info.
constexpr int kPageTree = 2;
constexpr int kFontRegular = 3;
constexpr int kFontBold = 4;
constexpr int kEncoding = 5;
constexpr int kInfo = 6;

constexpr double kPageWidth = 595.28, kPageHeight = 841.89; // A4 in points
constexpr double kFontSize = 9, kLeading = 11, kLeft = 42, kTop = 800;

// Glyph names of windows-1250 0x80..0xFF; an empty name is a byte the code
// page leaves undefined (shown as '?').
const char* const kHighGlyphs[128] = {
    "Euro",
    "",
    "quotesinglbase",
    "",
    "quotedblbase",
    "ellipsis",
    "dagger",
    "daggerdbl",
    "",
    "perthousand",
    "Scaron",
    "guilsinglleft",
    "Sacute",
    "Tcaron",
    "Zcaron",
    "Zacute",
    "",
    "quoteleft",
    "quoteright",
    "quotedblleft",
    "quotedblright",
    "bullet",
    "endash",
    "emdash",
    "",
    "trademark",
    "scaron",
    "guilsinglright",
    "sacute",
    "tcaron",
    "zcaron",
    "zacute",
    "space",
    "caron",
    "breve",
    "Lslash",
    "currency",
    "Aogonek",
    "brokenbar",
    "section",
    "dieresis",
    "copyright",
    "Scedilla",
    "guillemotleft",
    "logicalnot",
    "hyphen",
    "registered",
    "Zdotaccent",
    "degree",
    "plusminus",
    "ogonek",
    "lslash",
    "acute",
    "mu",
    "paragraph",
    "periodcentered",
    "cedilla",
    "aogonek",
    "scedilla",
    "guillemotright",
    "Lcaron",
    "hungarumlaut",
    "lcaron",
    "zdotaccent",
    "Racute",
    "Aacute",
    "Acircumflex",
    "Abreve",
    "Adieresis",
    "Lacute",
    "Cacute",
    "Ccedilla",
    "Ccaron",
    "Eacute",
    "Eogonek",
    "Edieresis",
    "Ecaron",
    "Iacute",
    "Icircumflex",
    "Dcaron",
    "Dcroat",
    "Nacute",
    "Ncaron",
    "Oacute",
    "Ocircumflex",
    "Ohungarumlaut",
    "Odieresis",
    "multiply",
    "Rcaron",
    "Uring",
    "Uacute",
    "Uhungarumlaut",
    "Udieresis",
    "Yacute",
    "Tcommaaccent",
    "germandbls",
    "racute",
    "aacute",
    "acircumflex",
    "abreve",
    "adieresis",
    "lacute",
    "cacute",
    "ccedilla",
    "ccaron",
    "eacute",
    "eogonek",
    "edieresis",
    "ecaron",
    "iacute",
    "icircumflex",
    "dcaron",
    "dcroat",
    "nacute",
    "ncaron",
    "oacute",
    "ocircumflex",
    "ohungarumlaut",
    "odieresis",
    "divide",
    "rcaron",
    "uring",
    "uacute",
    "uhungarumlaut",
    "udieresis",
    "yacute",
    "tcommaaccent",
    "dotaccent",
};

// Always two decimals: 9 gives "9.00" and 841.89 gives "841.89".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The line as it goes into a PDF string: tabs expanded, control bytes and
// undefined bytes dropped or replaced, the three special characters escaped.
// Cut into pieces of at most kColumns characters.
std::vector<std::string> PdfPieces(std::string_view ansi) {
    // Starts with one empty piece, so an empty line still gives one piece and AddLine prints it as
    // a blank line.
    std::vector<std::string> pieces(1);
    int column = 0;
    // Wraps before a character is added, not after: 92 characters give one piece and 93 give two
    // (92 + 1). An escape backslash does not count as a column.
    const auto put = [&](unsigned char c) {
        if (column == TPdfDocument::kColumns) {
            pieces.emplace_back();
            column = 0;
        }
        if (c == '(' || c == ')' || c == '\\') pieces.back() += '\\';
        pieces.back() += static_cast<char>(c);
        ++column;
    };
    for (const char ch : ansi) {
        const auto c = static_cast<unsigned char>(ch);
        // The do-while always puts at least one space. From column 5 it adds 3 spaces to reach 8,
        // and from column 8 it adds 8 spaces to reach 16. Column counts from the start of the
        // current piece, so tab stops start again after a wrap.
        if (c == '\t') {
            do
                put(' ');
            while (column % 8 != 0);
        } else if (c >= 0x80) {
            // A defined high byte goes out raw and the Differences array maps it to its glyph. An
            // undefined one becomes '?'.
            put(kHighGlyphs[c - 0x80][0] != '\0' ? c : '?');
        } else if (c >= 0x20 && c != 0x7F) {
            put(c);
        }
    }
    return pieces;
}

} // namespace

// std::ios::trunc replaces an existing file. If errno is 0 after a failed open, EIO is reported
// instead.
TPdfDocument::TPdfDocument(const std::filesystem::path& path) : fPath(path) {
    fOut.open(path, std::ios::binary | std::ios::trunc);
    if (!fOut)
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "cannot create " + path.string());
    // The binary comment tells transfer programs the file is not plain text.
    fOut << "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    BeginObject(); // 1
    fOut << "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    // A zero placeholder, so the next BeginObject returns 3. Finish overwrites it with the page
    // tree's real offset.
    fOffsets.push_back(0); // 2: the page tree, written by Finish
    std::string differences;
    // Lists "code /name" only for defined bytes. For example, entry 0 gives " 128 /Euro".
    for (int i = 0; i < 128; ++i)
        if (kHighGlyphs[i][0] != '\0') differences += " " + std::to_string(128 + i) + " /" + kHighGlyphs[i];
    // Both fonts refer to the encoding object before it is written. Forward references are allowed
    // because lookup goes through the cross-reference table.
    for (const char* font : {"Courier", "Courier-Bold"}) {
        BeginObject(); // 3, 4
        fOut << "<< /Type /Font /Subtype /Type1 /BaseFont /" << font << " /Encoding " << kEncoding
             << " 0 R >>\nendobj\n";
    }
    BeginObject(); // 5
    fOut << "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [" << differences
         << "] >>\nendobj\n";
    BeginObject(); // 6
    fOut << "<< /Producer (Brantovel) >>\nendobj\n";
    // One check after all the constructor's writes: a failed stream stays failed, so any earlier
    // write error shows up here.
    Check();
}

// If Finish was never called or threw, fFinished is false and the partial file is deleted. The
// error_code overload keeps the destructor from throwing.
TPdfDocument::~TPdfDocument() {
    if (!fFinished) {
        // An unfinished document is no document: do not leave half of one.
        fOut.close();
        std::error_code ec;
        std::filesystem::remove(fPath, ec);
    }
}

// The offset is taken before "n 0 obj" is written, and the number is the new size of fOffsets.
// After the constructor there are 6 entries, so the first page's content stream is object 7 and
// its page object is 8.
int TPdfDocument::BeginObject() {
    fOffsets.push_back(static_cast<std::uint64_t>(fOut.tellp()));
    const int number = static_cast<int>(fOffsets.size());
    fOut << number << " 0 obj\n";
    return number;
}

void TPdfDocument::Check() {
    if (!fOut)
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "cannot write " + fPath.string());
}

// Flushes any open page first, so two calls in a row write a page even if it has no lines. Each
// page starts in F1 at kLeft, kTop with the leading already set.
void TPdfDocument::BeginPage() {
    FlushPage();
    fInPage = true;
    fLinesOnPage = 0;
    fContent = "BT\n/F1 " + Number(kFontSize) + " Tf\n" + Number(kLeading) + " TL\n" + Number(kLeft) + " " +
               Number(kTop) + " Td\n";
}

int TPdfDocument::LinesLeft() const {
    return fInPage ? kLinesPerPage - fLinesOnPage : 0;
}

// Bold switches to F2 before the pieces and back to F1 after them. A page break inside the line
// starts fresh content in F1, so F2 has to be selected again there.
void TPdfDocument::AddLine(std::string_view ansi, bool bold) {
    if (!fInPage) throw std::logic_error("TPdfDocument: a line before the first page");
    if (bold) fContent += "/F2 " + Number(kFontSize) + " Tf\n";
    for (const auto& piece : PdfPieces(ansi)) {
        if (fLinesOnPage == kLinesPerPage) {
            BeginPage();
            if (bold) fContent += "/F2 " + Number(kFontSize) + " Tf\n";
        }
        // Each piece is shown and then T* moves down one leading, so the next line needs no
        // position of its own.
        fContent += "(" + piece + ") Tj T*\n";
        ++fLinesOnPage;
    }
    if (bold) fContent += "/F1 " + Number(kFontSize) + " Tf\n";
}

// The stream is written first and the page object right after it, so the page can name its
// contents by number. The Length counts fContent exactly; the newline before endstream is only the
// end-of-line marker.
void TPdfDocument::FlushPage() {
    if (!fInPage) return;
    fContent += "ET\n";
    const int contents = BeginObject();
    fOut << "<< /Length " << fContent.size() << " >>\nstream\n" << fContent << "\nendstream\nendobj\n";
    const int page = BeginObject();
    fOut << "<< /Type /Page /Parent " << kPageTree << " 0 R /MediaBox [0 0 " << Number(kPageWidth) << " "
         << Number(kPageHeight) << "] /Resources << /Font << /F1 " << kFontRegular << " 0 R /F2 " << kFontBold
         << " 0 R >> >> /Contents " << contents << " 0 R >>\nendobj\n";
    fPageObjects.push_back(page);
    fContent.clear();
    fInPage = false;
    Check();
}

// Calling it again does nothing. A document with no pages gets one blank page, because the page
// tree must not be empty.
void TPdfDocument::Finish() {
    if (fFinished) return;
    if (fPageObjects.empty() && !fInPage) BeginPage(); // a document has at least one page
    FlushPage();
    // Index kPageTree - 1, because fOffsets[0] holds object 1.
    fOffsets[kPageTree - 1] = static_cast<std::uint64_t>(fOut.tellp());
    fOut << kPageTree << " 0 obj\n<< /Type /Pages /Count " << fPageObjects.size() << " /Kids [";
    for (const int page : fPageObjects)
        fOut << ' ' << page << " 0 R";
    fOut << " ] >>\nendobj\n";
    const auto xref = static_cast<std::uint64_t>(fOut.tellp());
    // The subsection starts at object 0, which is the fixed free entry, so the count is the number
    // of objects plus one.
    fOut << "xref\n0 " << fOffsets.size() + 1 << "\n0000000000 65535 f \n";
    char entry[32];
    for (const auto offset : fOffsets) {
        // Each entry is exactly 20 bytes: a 10-digit offset, a space, generation 00000, a space,
        // "n", a space and LF.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        fOut << entry;
    }
    fOut << "trailer\n<< /Size " << fOffsets.size() + 1 << " /Root " << kCatalog << " 0 R /Info " << kInfo
         << " 0 R >>\nstartxref\n"
         << xref << "\n%%EOF\n";
    // Flushing and closing are each checked, so a write error that only shows at close still
    // throws. fFinished is set only after both succeed, so a failure lets the destructor delete
    // the file.
    fOut.flush();
    Check();
    fOut.close();
    Check();
    fFinished = true;
}
