// The help pages that ship beside the program.
#include "help_files.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// The four help contexts must each resolve to a page in the binary folder's help directory. Each
// page must be marked as Polish, and every link target it names must exist there.
TEST(HelpPages, EveryContextHasItsPageAndEveryLinkLeadsSomewhere) {
    THelpFiles help;
    const std::filesystem::path folder = std::filesystem::path(BRANTOVEL_BINARY_DIR) / "help";
    help.SetFolders({folder});
    for (int context : {kHelpContents, kHelpSettings, kHelpCopyDisk, kHelpCopySd}) {
        const auto page = help.Page(context);
        ASSERT_TRUE(page) << "no page for help context " << context;
        std::ifstream in(*page);
        std::stringstream text;
        text << in.rdbuf();
        const QString html = QString::fromStdString(text.str());
        EXPECT_TRUE(html.contains("lang=\"pl\"")) << page->string();
        // The capture stops at a quote or '#', so "a.html#part" checks only "a.html". A pure
        // in-page anchor such as "#top" yields no match and is skipped.
        auto links = QRegularExpression("href=\"([^\"#]+)").globalMatch(html);
        while (links.hasNext()) {
            const std::string target = links.next().captured(1).toStdString();
            EXPECT_TRUE(std::filesystem::exists(folder / target)) << page->string() << " -> " << target;
        }
    }
}
