// brantovel-cli verify DIR: the auditor's check of an archive folder - every
// item against its key file, every key file against its item.
#include "archive/archive_audit.h"
#include "cli_registry.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace {

// These statuses match the ones listed in kDescription: 0, 1 and 2.
constexpr int kExitOk = 0;
constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;

const char* const kDescription =
    "Check an archive folder: every report, disk label and disk against its key file (\"skt\").\n"
    "Prints one line per finding, \"<kind>: <path>: <what>\", then a summary line.\n"
    "Problems (they fail the check): MISMATCH (digest differs from the key file), SHORT_KEY / LONG_KEY\n"
    "(key file not 48 bytes), NO_KEY (item without key file), NO_ITEM (key file without item),\n"
    "INCOMPLETE (the disk's stored reports leave a gap, so its disk key cannot be checked), ERROR "
    "(unreadable),\n"
    "NOT_REGULAR (a symbolic link or special file: never followed nor opened), LEFTOVER (left by a copy\n"
    "that was cut off; the next copy removes it). Every entry is looked at, dot names included.\n"
    "The disk key is checked over the reports from the lowest to the highest number stored on the disk.\n"
    "Warnings: DUPLICATE (one report number stored twice). Notes: PART (part file or 9999.txt at the top of\n"
    "a disk folder without key file: transient), NO_DISK_KEY (disk not closed), UNKNOWN (not an archive "
    "file).\n"
    "Exit status: 0 when everything matches, 1 when there is a problem, 2 for a usage error.";

struct VerifyOptions {
    std::string folder;
    bool quiet = false;
};

int RunVerify(const VerifyOptions& options) {
    // DIR is optional for the parser, so a missing folder reaches this test as an empty string and
    // gets status 2.
    if (options.folder.empty()) {
        std::cerr << "brantovel-cli verify: name the archive folder to check (see --help)\n";
        return kExitUsage;
    }
    std::error_code ec;
    // is_directory returns false when the path cannot be examined, so such a path is also a usage
    // error rather than a failed check.
    if (!std::filesystem::is_directory(options.folder, ec)) {
        std::cerr << "brantovel-cli verify: not a folder: " << options.folder << '\n';
        return kExitUsage;
    }
    const AuditResult result = AuditArchive(options.folder);
    for (const auto& finding : result.Findings) {
        // --quiet hides every finding that is not a Problem. The summary line is printed in both
        // modes.
        if (options.quiet && finding.Severity != AuditSeverity::Problem) continue;
        std::cout << FormatFinding(finding) << '\n';
    }
    std::cout << FormatSummary(result) << '\n';
    // The status comes only from result.Ok(). Which findings make it fail is decided in
    // AuditResult, not in this loop.
    return result.Ok() ? kExitOk : kExitProblems;
}

CliCommandRegistration registration("verify", [](CLI::App& app, CliOptions&) {
    auto options = std::make_shared<VerifyOptions>();
    auto* sub = app.add_subcommand("verify", "Check every key file of an archive folder against its item");
    sub->footer(kDescription);
    // Not marked required: a missing folder argument is a usage error with exit status 2 like a wrong one.
    sub->add_option("DIR", options->folder, "The archive folder");
    // This flag changes only what is printed, not the exit status.
    sub->add_flag("-q,--quiet", options->quiet, "Print only the problems and the summary");
    return [options] { return RunVerify(*options); };
});

} // namespace
