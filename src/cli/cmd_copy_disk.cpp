// brantovel-cli copy-disk: copies one stored disk folder as the copy disk
// dialog does (part files at its top left out), either named by its folder
// (SOURCE TARGET) or by printer and disk number in the archive of the
// settings (PRINTER DISK TARGET).
#include "archive/archive_lock.h"
#include "cli_copy_tools.h"
#include "cli_registry.h"
#include "cli_user_interface.h"
#include "common/report_stream_control.h"
#include "settings/TQor_Params_class.h"
#include "tools/CopyDisk_model.h"
#include "tools/folder_copy.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {
// positional receives two or three values, as required by expected(2, 3); yes is set by --yes or
// -y.
struct CopyDiskArgs {
    std::vector<std::string> positional;
    bool yes = false;
};

const char* const kFooter =
    "Forms:\n"
    "  copy-disk SOURCE TARGET          SOURCE is a disk folder, e.g. /srv/archive/ABC_12345678.007\n"
    "  copy-disk PRINTER DISK TARGET    the disk of the archive in the settings, e.g. ABC12345678 7 "
    "/media/usb\n"
    "The copy lands in TARGET followed by the disk folder's path below the mount point of its file\n"
    "system: /srv/archive/ABC_12345678.007 on / copied to /media/usb gives\n"
    "/media/usb/srv/archive/ABC_12345678.007/. Part files at the top of the disk folder (a report\n"
    "still arriving) are left out; the source is never changed. Only folders and regular files are\n"
    "copied: a symbolic link or special file in the source stops the copy. An earlier copy in that\n"
    "place is replaced only after confirmation (--yes, or a question when stdin is a terminal), and\n"
    "only once the new copy is whole on the disk: a failed or cut copy leaves the earlier one.\n"
    "Progress is shown on stderr when it is a terminal. Exit status 0 when the copy was made, 1 otherwise.";

// The printer form: the disk is looked up in the settings' archive. Returns 0 only when Accept
// succeeds and no error went through ui.
int CopyByPrinterAndDisk(const CliOptions& options, const std::string& printer, const std::string& disk,
                         const std::string& target, CliUserInterface& ui) {
    TQor_Params params(DefaultSettingsEnv(options.registry));
    NoReportStream noArchiver; // see cli_copy_tools.h
    TCopyDiskModel model(params, noArchiver);
    if (!model.Select(printer, disk)) {
        std::cerr << "brantovel-cli copy-disk: the archive " << params.FArchiveDir << " holds no disk "
                  << disk << " of the printer " << printer << "\n";
        // When the lookup fails, every printer and its disks is listed. SelectPrinter changes the
        // model's selection, and Disks() then reads that printer's disks, so each printer has to
        // be selected before its disks are printed.
        for (std::size_t p = 0; p < model.Printers().size(); ++p) {
            model.SelectPrinter(static_cast<int>(p));
            std::cerr << "  " << model.Printers()[p] << ":";
            for (const std::string& d : model.Disks())
                std::cerr << ' ' << d;
            std::cerr << '\n';
        }
        return 1;
    }
    model.Target = target;
    // Target is set before Accept, which reads it. ErrorCount catches errors shown through ui even
    // when Accept returns true.
    return model.Accept(ui) && ui.ErrorCount() == 0 ? 0 : 1;
}

// A namespace-scope object: its constructor adds the command to CliCommands during static
// initialisation, before main parses anything.
CliCommandRegistration registration("copy-disk", [](CLI::App& app, CliOptions& options) {
    // CLI11 writes the parsed values through addresses bound here, and the returned callable runs
    // after this registrar has returned, so the values live on the heap, shared by both.
    auto args = std::make_shared<CopyDiskArgs>();
    auto* sub = app.add_subcommand("copy-disk", "Copy one stored disk (printer and disk number) to a folder");
    sub->footer(kFooter);
    sub->add_option("ARGS", args->positional, "SOURCE TARGET, or PRINTER DISK TARGET")
        ->required()
        ->expected(2, 3);
    sub->add_flag("--yes,-y", args->yes, "Answer yes to every question (replacing an earlier copy)");
    // options is captured by reference, so the CliOptions passed in has to outlive the callable.
    return [args, &options] {
        CliUserInterface ui(args->yes);
        const std::vector<std::string>& a = args->positional;
        // Three values mean PRINTER DISK TARGET; otherwise there are two, SOURCE TARGET, and no
        // settings are read.
        if (a.size() == 3) return CopyByPrinterAndDisk(options, a[0], a[1], a[2], ui);
        // Held for the whole copy: no archiver may serve an archive the copy writes into.
        std::vector<std::shared_ptr<TArchiveLock>> targetArchives;
        try {
            // Locks taken on every archive that encloses the target. EArchiveBusy ends the command
            // with status 1 before anything is copied.
            targetArchives = TArchiveLock::TakeEnclosing(a[1], "brantovel-cli copy-disk");
        } catch (const EArchiveBusy& e) {
            std::cerr << "brantovel-cli copy-disk: " << e.what() << " Stop that archiver first.\n";
            return 1;
        }
        // The folder form copies the source folder directly, using ui for questions, errors and
        // progress; the exit status follows both the result and ErrorCount.
        const bool copied = CopyDiskFolder(a[0], a[1], ui);
        return copied && ui.ErrorCount() == 0 ? 0 : 1;
    };
});
} // namespace
