// The PDF writer: pages as poppler counts them, every Polish letter of the
// code page extracted back, long lines and long texts carried on.
#include "temp_dir.h"
#include "text_files.h"
#include "tools/pdf_document.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs a poppler tool on `pdf`; what it writes (to the file it is given, or
// to stdout) lands in `out`.
std::string Poppler(const std::string& command, const fs::path& pdf, const fs::path& out,
                    bool toStdout = false) {
    const std::string line =
        command + " '" + pdf.string() + (toStdout ? "' >'" : "' '") + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return ReadText(out);
}

TEST(PdfDocument, PolishLettersLongLinesAndPagesComeOutWhole) {
    TempDir dir;
    const fs::path pdf = dir.path() / "a.pdf";
    {
        TPdfDocument doc(pdf);
        doc.BeginPage();
        doc.AddLine("\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF \xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF (a) \\ 100%",
                    true);
        doc.AddLine(std::string(TPdfDocument::kColumns, 'x') + "ciag dalszy");
        doc.BeginPage();
        for (int i = 0; i < TPdfDocument::kLinesPerPage + 1; ++i)
            doc.AddLine("wiersz");
        doc.Finish();
        EXPECT_EQ(doc.Pages(), 3u); // the last line went on to a page of its own
    }
    const std::string text = Poppler("pdftotext -layout", pdf, dir.path() / "a.txt");
    EXPECT_NE(text.find("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż (a) \\ 100%"), std::string::npos) << text;
    EXPECT_NE(text.find("\nciag dalszy"), std::string::npos) << text;
    EXPECT_NE(Poppler("pdfinfo", pdf, dir.path() / "info.txt", true).find("Pages:           3\n"),
              std::string::npos);
}

TEST(PdfDocument, AnUnfinishedDocumentLeavesNoFile) {
    TempDir dir;
    {
        TPdfDocument doc(dir.path() / "b.pdf");
        doc.BeginPage();
        doc.AddLine("x");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "b.pdf"));
    EXPECT_THROW(TPdfDocument(dir.path() / "no" / "such" / "c.pdf"), std::system_error);
}

} // namespace
