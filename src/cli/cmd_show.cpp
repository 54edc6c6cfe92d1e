// brantovel-cli show ITEM: an item's text in UTF-8 and whether it is the one
// the printer keyed.
#include "cli_archive.h"
#include "cli_item_words.h"
#include "tools/archive_export.h"

#include <iostream>
#include <memory>

namespace fs = std::filesystem;

namespace {

const char* const kFooter =
    "ITEM is the path of an item's file: a report (.../ABC_12345678.007/2012/02/25/0025.txt), a root\n"
    "report, a label or a disk key file. Prints a header (printer, disk, date, number), the check\n"
    "result, a line of dashes and the text decoded from the printer's code page to UTF-8.\n"
    "The item is checked against its key file as `verify` checks it. The archive is the folder the\n"
    "item lies in (an exported folder as well), or --archive. Nothing is changed.\n"
    "Exit status: 0 when the item matches its key file, 1 when it does not (changed, key file\n"
    "missing, unreadable, still being written), 2 when ITEM is not an archive item.";

struct ShowArgs {
    CliArchiveOptions archive;
    std::string item;
};

// The item, looked up in --archive or else in the folders above it that may
// be its archive: the folder of a root report, the one above a disk folder,
// the one above the dated folders.
std::optional<ArchiveItem> FindItem(const CliOptions& options, const ShowArgs& args) {
    // With --archive, the item is looked up only in that archive, and no folders above the item
    // are tried.
    if (!args.archive.archive.empty()) return args.archive.Reader(options).ItemAt(args.item);
    std::string current;
    {
        // The current report file is read once, under the settings lock, and handed to every
        // reader tried below.
        TQor_Params params(DefaultSettingsEnv(options.registry));
        std::lock_guard lock(params.SettingsLock);
        current = params.fCurrentReportFile;
    }
    // The path is made absolute and normalised, so "." and ".." parts do not add levels to the
    // walk upwards.
    fs::path folder = fs::absolute(args.item).lexically_normal().parent_path();
    // For .../ARCH/ABC_12345678.007/2012/02/25/0025.txt, the levels are: up 1 is 25, up 2 is 02,
    // up 3 is 2012, up 4 is the disk folder and up 5 is ARCH. Only levels 1, 2 and 5 are tried:
    // the folder of a root report, the folder above a file in a disk folder, and the folder above
    // the dated folders.
    for (int up = 1; up <= 5 && !folder.empty(); ++up, folder = folder.parent_path()) {
        if (up == 1 || up == 2 || up == 5)
            if (auto item = TArchiveReader(folder, current).ItemAt(args.item)) return item;
        // The parent of a root is the root itself, so without this break the loop would try the
        // same folder again.
        if (folder == folder.root_path()) break;
    }
    return std::nullopt;
}

int RunShow(const CliOptions& options, const ShowArgs& args) {
    const auto item = FindItem(options, args);
    if (!item) {
        std::cerr << "brantovel-cli show: not an item of an archive: " << args.item << '\n';
        return kExitReadUsage;
    }
    const ItemCheck check = CheckItem(*item);
    std::cout << ItemHeading(*item) << '\n'
              << "check: " << CheckResultWord(check.Result) << " (" << CheckResultText(check.Result) << ")";
    // The detail is printed only for an item that failed its check and has a detail to give.
    if (!check.Authentic() && !check.Detail.empty()) std::cout << ": " << check.Detail;
    std::cout << "\n----------------------------------------\n";
    // A disk key file gets only its header and its check, with no text.
    if (item->Kind != ArchiveItemKind::DiskKey) std::cout << ReadItemText(*item);
    std::cout.flush();
    return check.Authentic() ? kExitReadOk : kExitReadFailed;
}

CliCommandRegistration registration("show", [](CLI::App& app, CliOptions& options) {
    auto args = std::make_shared<ShowArgs>();
    auto* sub = app.add_subcommand("show", "Print an item's text and whether it matches its key file");
    sub->footer(kFooter);
    sub->add_option("ITEM", args->item, "The path of the item's file")->required();
    args->archive.AddArchiveOption(*sub);
    return [args, &options] { return RunShow(options, *args); };
});

} // namespace
