// brantovel-cli list, show, search and export as a user runs them, over an
// archive the simulator stored; the exports checked by verify and by
// poppler's pdftotext and pdfinfo.
#include "../cli/cli_run.h"
#include "reader_fixture.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

class ReadCommands : public SimulatedArchive {
  protected:
    // Runs brantovel-cli with its own empty settings; the output lands in out.txt.
    CliOutcome Run(const std::string& args) {
        // XDG_CONFIG_HOME points at the empty work folder, so the tool never reads the user's own
        // settings. The single quotes keep paths with spaces, such as "dla kontrolera", as one
        // shell argument.
        return RunCli("XDG_CONFIG_HOME='" + work_.path().string() + "'",
                      "--registry '" + (work_.path() / "registry.reg").string() + "' " + args,
                      work_.path() / "out.txt", true);
    }
    // Starts with a space, so it can be appended straight after a command's other words.
    std::string ArchiveArg() const { return " --archive '" + Archive().string() + "'"; }
    static std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

    // A fresh folder for each test: it holds the settings, the registry file, out.txt and every
    // export.
    TempDir work_;
};

// Runs of spaces as one, as a layout's guess at spacing may differ.
std::string Collapsed(const std::string& text) {
    // Only spaces are merged, not tabs or line ends. For example, "Pages:           6" becomes
    // "Pages: 6".
    std::string out;
    for (const char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// Counts line ends, so a last line without '\n' is not counted.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(ReadCommands, ListFiltersAndSpeaksJson) {
    // Ten lines: one per item, including the part file 0007 the printer left open and the disk
    // key.
    auto r = Run("list" + ArchiveArg());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Lines(r.output), 10u) << r.output;
    EXPECT_NE(r.output.find("ABC 12345678  007  2012-02-25  report 0001  -  " + Report(1).string() + "\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("part-file 0007  in-progress  "), std::string::npos) << r.output;

    // The printer is given without its separator and in lower case. Only reports 0005 and 0006
    // fall on 2012-02-26.
    r = Run("list --printer abc12345678 --disk 7 --from 2012-02-26 --to 2012-02-26" + ArchiveArg());
    EXPECT_EQ(Lines(r.output), 2u) << r.output;

    r = Run("list --json --from 2012-02-26" + ArchiveArg());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(
        r.output.find("{\"kind\": \"report\", \"printer\": \"ABC 12345678\", \"disk\": 7, \"number\": 5, "
                      "\"date\": \"2012-02-26\""),
        std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.front(), '[');

    // 2012-02-30 is no calendar date and is refused with exit code 2, the same code show gives for
    // a path that names no archive item.
    EXPECT_EQ(Run("list --from 2012-02-30" + ArchiveArg()).exitCode, 2);
}

TEST_F(ReadCommands, ShowTellsAuthenticFromChangedAndUnkeyed) {
    auto r = Run("show " + Quote(Report(1)));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(
                  "ABC 12345678  dysk 007  2012-02-25  raport 0001\ncheck: authentic (zgodny z kluczem)\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Dziękujemy i zapraszamy ponownie"), std::string::npos) << r.output;

    { std::ofstream(Report(2), std::ios::app) << " "; }
    // Removing 0006.skt leaves report 6 unkeyed, while the byte appended just above changes report
    // 2.
    fs::remove(Disk() / "2012" / "02" / "26" / "0006.skt");
    r = Run("show " + Quote(Report(2)));
    // Any result other than authentic gives exit code 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("check: changed (niezgodny z kluczem)"), std::string::npos) << r.output;
    r = Run("show " + Quote(Report(6)) + ArchiveArg());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("check: key-missing"), std::string::npos) << r.output;
    // The part file is never checked against a key, and that still counts as not authentic.
    r = Run("show " + Quote(Disk() / "0007.txt"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("check: in-progress"), std::string::npos) << r.output;

    // The disk key covers the reports' own digests, so report 2's change breaks it too.
    EXPECT_EQ(Run("show " + Quote(Disk() / "ABC_12345678_007.skt")).exitCode, 1); // changed report 2
    EXPECT_EQ(Run("show " + Quote(Archive() / "nothing.txt")).exitCode, 2);
}

TEST_F(ReadCommands, SearchFoldsCaseAndDiacritics) {
    // --to 2012-02-25 keeps the reports of the 26th out, which the "/26/" check below relies on.
    auto r = Run("search ZOLTY --to 2012-02-25" + ArchiveArg());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(Report(1).string() + ":"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(": Ser żółty plastry"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("/26/"), std::string::npos) << r.output;
    EXPECT_EQ(Run("search 'tego nie ma'" + ArchiveArg()).exitCode, 1);
}

TEST_F(ReadCommands, ExportedFolderPassesVerifyAndAChangeIsCaught) {
    const fs::path out = work_.path() / "dla kontrolera";
    auto r = Run("export --from 2012-02-25 --to 2012-02-26" + ArchiveArg() + " " + Quote(out));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Six reports fall in the range. The root report, label and disk key are not counted here.
    EXPECT_NE(r.output.find("exported 6 items (6 matching their key files)"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(out / "ABC_12345678.007" / "2012" / "02" / "26" / "0006.skt"));
    const std::string manifest = ReadText(out / "manifest.txt");
    EXPECT_NE(manifest.find("ABC_12345678.007/2012/02/25/0001.txt\t"), std::string::npos) << manifest;
    // Eight line ends: two comment lines and one line per exported item.
    EXPECT_EQ(Lines(manifest), 8u); // two comment lines and six items

    r = Run("verify " + Quote(out));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("verified 6 items: 6 ok, 0 problems"), std::string::npos) << r.output;

    { std::ofstream(out / "ABC_12345678.007" / "2012" / "02" / "25" / "0003.txt", std::ios::app) << "+"; }
    // One byte appended to an exported copy is enough to make verify fail.
    EXPECT_EQ(Run("verify " + Quote(out)).exitCode, 1);

    // Never into the archive, never over a folder with something in it.
    EXPECT_EQ(Run("export --from 2012-02-25 --to 2012-02-26" + ArchiveArg() + " " + Quote(Archive() / "x"))
                  .exitCode,
              1);
    // The refused export must not have created its target folder inside the archive.
    EXPECT_FALSE(fs::exists(Archive() / "x"));
    // The same folder as the first export now holds files, so a second export there is refused.
    EXPECT_EQ(Run("export --from 2012-02-25 --to 2012-02-26" + ArchiveArg() + " " + Quote(out)).exitCode, 1);
}

TEST_F(ReadCommands, ExportedPdfHasAPagePerReportAndThePolishText) {
    const fs::path pdf = work_.path() / "raporty.pdf";
    auto r = Run("export --from 2012-02-25 --to 2012-02-26 --printer 'ABC 12345678'" + ArchiveArg() + " " +
                 Quote(pdf));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // One page per report: reports 0001 to 0006.
    EXPECT_NE(r.output.find("on 6 pages"), std::string::npos) << r.output;

    const fs::path info = work_.path() / "info.txt";
    ASSERT_EQ(std::system(("pdfinfo " + Quote(pdf) + " >" + Quote(info) + " 2>&1").c_str()), 0)
        << ReadText(info);
    const std::string shown = Collapsed(ReadText(info));
    EXPECT_NE(shown.find("Pages: 6\n"), std::string::npos) << shown;
    // 595.28 x 841.89 points is the A4 size as pdfinfo prints it.
    EXPECT_NE(shown.find("Page size: 595.28 x 841.89 pts (A4)"), std::string::npos) << shown;

    const fs::path text = work_.path() / "text.txt";
    // -layout keeps each printed line on one line of the text, so whole receipt lines can be found
    // below.
    ASSERT_EQ(std::system(("pdftotext -layout " + Quote(pdf) + " " + Quote(text)).c_str()), 0);
    const std::string extracted = ReadText(text);
    // The header's spacing is the layout's guess; its words are what counts.
    EXPECT_NE(Collapsed(extracted).find("ABC 12345678 dysk 007 2012-02-25 raport 0001"), std::string::npos)
        << extracted;
    EXPECT_NE(extracted.find("Kontrola: zgodny z kluczem"), std::string::npos) << extracted;
    EXPECT_NE(extracted.find("Ser żółty plastry"), std::string::npos) << extracted;
    EXPECT_NE(extracted.find("Dziękujemy"), std::string::npos) << extracted;
    EXPECT_NE(extracted.find("Sklep Spożywczy \"Pod Lipami\""), std::string::npos) << extracted;
}

} // namespace
