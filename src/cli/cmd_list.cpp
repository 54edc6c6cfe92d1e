// brantovel-cli list: the items of the archive, one line each or as JSON.
#include "cli_archive.h"
#include "cli_item_words.h"

#include <iostream>
#include <memory>

namespace {

const char* const kFooter =
    "One line per item: printer, disk, date, kind and number, state, path. Kinds: root-report,\n"
    "report, part-file (a report still arriving), label, disk-key. The state is \"in-progress\" for a\n"
    "report still being written (never checked), \"no-key\" when the key file is missing, else \"-\".\n"
    "With --from or --to only stored reports (the items with a date) are listed.\n"
    "--json prints an array of objects with the fields kind, printer, disk, number, date, path, key,\n"
    "size and inProgress. Nothing in the archive is changed.\n"
    "Exit status: 0, 1 when the archive cannot be read, 2 for a usage error.";

std::string Json(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Asked only for JSON: the listing itself does not look at sizes.
std::uintmax_t FileSize(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A file that cannot be measured, for example one removed since the listing, shows size 0
    // instead of stopping the listing.
    return ec ? 0 : size;
}

struct ListArgs {
    CliArchiveOptions archive;
    bool json = false;
};

int RunList(const CliOptions& options, const ListArgs& args) {
    const auto filter = args.archive.Filter("list");
    if (!filter) return kExitReadUsage;
    const auto items = args.archive.Reader(options).List(*filter);
    if (args.json) std::cout << "[";
    bool first = true;
    for (const auto& item : items) {
        if (args.json) {
            // Every object except the first gets a comma before its line break. Disk, number and
            // size are written as bare JSON numbers. Date and key become null when the item has no
            // date or no key file.
            std::cout << (first ? "\n" : ",\n") << "  {\"kind\": " << Json(ItemKindWord(item.Kind))
                      << ", \"printer\": " << Json(item.Printer) << ", \"disk\": " << item.Disk
                      << ", \"number\": " << item.Number
                      << ", \"date\": " << (item.Date ? Json(FormatIsoDate(*item.Date)) : "null")
                      << ", \"path\": " << Json(item.Path.string())
                      << ", \"key\": " << (item.KeyPath.empty() ? "null" : Json(item.KeyPath.string()))
                      << ", \"size\": " << FileSize(item.Path)
                      << ", \"inProgress\": " << (item.InProgress ? "true" : "false") << "}";
        } else {
            // A report still being written shows "in-progress" even when it has no key file: that
            // state is tested first.
            const char* state = item.InProgress ? "in-progress" : item.KeyPath.empty() ? "no-key" : "-";
            std::cout << ItemLine(item) << "  " << state << "  " << item.Path.string() << '\n';
        }
        first = false;
    }
    // An empty listing prints "[]"; otherwise the closing bracket gets a line of its own.
    if (args.json) std::cout << (first ? "]\n" : "\n]\n");
    return kExitReadOk;
}

CliCommandRegistration registration("list", [](CLI::App& app, CliOptions& options) {
    auto args = std::make_shared<ListArgs>();
    auto* sub = app.add_subcommand("list", "List the archive's reports, labels and disk keys");
    sub->footer(kFooter);
    args->archive.AddFilterOptions(*sub);
    args->archive.AddArchiveOption(*sub);
    sub->add_flag("--json", args->json, "Print the items as a JSON array");
    return [args, &options] { return RunList(options, *args); };
});

} // namespace
