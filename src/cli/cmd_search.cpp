// brantovel-cli search TEXT: the lines of the archive's texts that hold TEXT,
// letter case and Polish diacritics ignored.
#include "archive/archive_search.h"
#include "cli_archive.h"

#include <iostream>
#include <memory>

namespace {

const char* const kFooter =
    "Searches the stored reports, root reports and labels for TEXT, ignoring letter case and Polish\n"
    "diacritics (\"zolty\" finds \"ŻÓŁTY\"). Prints each matching line as \"<item path>:<line>: <text>\"\n"
    "(UTF-8). Reports still being written are not searched. With --from or --to only stored reports\n"
    "dated in that range are searched. Nothing in the archive is changed.\n"
    "Exit status: 0 when something was found, 1 when nothing was, 2 for a usage error.";

struct SearchArgs {
    CliArchiveOptions archive;
    std::string text;
};

int RunSearch(const CliOptions& options, const SearchArgs& args) {
    const auto filter = args.archive.Filter("search");
    if (!filter) return kExitReadUsage;
    // An empty text is refused as a usage error before the archive is read.
    if (args.text.empty()) {
        std::cerr << "brantovel-cli search: the text to look for is empty\n";
        return kExitReadUsage;
    }
    const auto items = args.archive.Reader(options).List(*filter);
    // m.Item is an index into this same items vector, which must stay unchanged while SearchItems
    // runs. Every match is printed at once, as it is found.
    const SearchSummary summary = SearchItems(items, args.text, [&](const SearchMatch& m) {
        std::cout << items[m.Item].Path.string() << ':' << m.Line << ": " << m.Text << '\n';
        return true;
    });
    // Unreadable items are only counted on stderr: they do not change the exit status.
    if (summary.ItemsUnreadable != 0)
        std::cerr << "brantovel-cli search: " << summary.ItemsUnreadable << " items could not be read\n";
    // Finding nothing gives status 1, even when every item could be read.
    return summary.Matches != 0 ? kExitReadOk : kExitReadFailed;
}

CliCommandRegistration registration("search", [](CLI::App& app, CliOptions& options) {
    auto args = std::make_shared<SearchArgs>();
    auto* sub = app.add_subcommand("search", "Find the lines of the archive's texts that hold a text");
    sub->footer(kFooter);
    sub->add_option("TEXT", args->text, "The text to look for")->required();
    args->archive.AddFilterOptions(*sub);
    args->archive.AddArchiveOption(*sub);
    return [args, &options] { return RunSearch(options, *args); };
});

} // namespace
