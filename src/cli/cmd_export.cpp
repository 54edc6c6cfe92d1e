// brantovel-cli export: the stored reports of a date range as a PDF, or as a
// folder with their key files and a manifest that `verify` can check.
#include "cli_archive.h"
#include "common/text.h"
#include "tools/archive_export.h"

#include <iostream>
#include <memory>

namespace {

// Help text shown under the subcommand's usage by the footer call in the registration below.
const char* const kFooter =
    "Takes the stored reports dated from --from to --to (both included), of one printer with\n"
    "--printer. OUT ending in \".pdf\" gives a PDF: A4, each report from a new page, in Courier, under\n"
    "a header of printer, disk, date, number and check result. Any other OUT is a folder (created;\n"
    "it must not exist or be empty) that receives the reports and their key files under the places\n"
    "they have in the archive, and a manifest (manifest.txt: place, SHA-1, check result per line);\n"
    "`brantovel-cli verify OUT` checks it. OUT may not lie in the archive: it is never written to.\n"
    "Reports that do not match their key files are exported all the same, marked as such, and\n"
    "named on stderr.\n"
    "Exit status: 0 when the export was written, 1 when it failed, 2 for a usage error.";

struct ExportArgs {
    CliArchiveOptions archive;
    std::string out;
};

int RunExport(const CliOptions& options, const ExportArgs& args) {
    // An empty filter ends the command with the usage status before the archive is opened or
    // listed.
    const auto filter = args.archive.Filter("export");
    if (!filter) return kExitReadUsage;
    const TArchiveReader reader = args.archive.Reader(options);
    const auto items = reader.List(*filter);
    // Only an OUT longer than four characters that ends in ".pdf", in any letter case, gives a
    // PDF. For example, "week.PDF" (8 characters, ending ".PDF") is a PDF, while ".pdf" alone (4
    // characters) is taken as a folder name.
    const bool pdf = args.out.size() > 4 && EqualsIgnoreCase(args.out.substr(args.out.size() - 4), ".pdf");
    ExportSummary summary;
    try {
        // Only EExportRefused is turned into the failure status here; any other exception from the
        // export leaves this function.
        summary = pdf ? ExportPdf(reader.ArchiveDir(), items, args.out)
                      : ExportFolder(reader.ArchiveDir(), items, args.out);
    } catch (const EExportRefused& e) {
        std::cerr << "brantovel-cli export: " << e.what() << '\n';
        return kExitReadFailed;
    }
    // Each item is checked again only when the summary counts some that did not match. Disk keys
    // and reports still being written are skipped, so only reports, root reports and labels are
    // named.
    if (summary.Authentic != summary.Items)
        for (const auto& item : items)
            if (item.Kind != ArchiveItemKind::DiskKey && !item.InProgress) {
                const ItemCheck check = CheckItem(item);
                if (!check.Authentic())
                    std::cerr << "brantovel-cli export: " << CheckResultWord(check.Result) << ": "
                              << item.Path.string() << '\n';
            }
    // The summary goes to stdout, while the names of items that did not match went to stderr
    // above.
    std::cout << "exported " << summary.Items << " items (" << summary.Authentic
              << " matching their key files)";
    if (pdf) std::cout << " on " << summary.Pages << " pages";
    std::cout << " to " << args.out << '\n';
    // Items that do not match their key files do not change the status: the export still counts as
    // written.
    return kExitReadOk;
}

CliCommandRegistration registration("export", [](CLI::App& app, CliOptions& options) {
    auto args = std::make_shared<ExportArgs>();
    auto* sub =
        app.add_subcommand("export", "Export the reports of a date range as a PDF or a checkable folder");
    sub->footer(kFooter);
    sub->add_option("--from", args->archive.from, "First day, YYYY-MM-DD (included)")->required();
    sub->add_option("--to", args->archive.to, "Last day, YYYY-MM-DD (included)")->required();
    sub->add_option("--printer", args->archive.printer, "Printer number, e.g. \"ABC 12345678\"");
    args->archive.AddArchiveOption(*sub);
    sub->add_option("OUT", args->out, "A .pdf file or a folder")->required();
    return [args, &options] { return RunExport(options, *args); };
});

} // namespace
