#pragma once
// What the archive reading commands (list, show, search, export) share: the
// archive folder (--archive, else the settings' archive folder), the settings'
// current report (shown as in progress while it has no key file), and the
// item filter options.
#include "archive/archive_reader.h"
#include "cli_registry.h"
#include "settings/TQor_Params_class.h"

#include <iostream>
#include <optional>
#include <string>

struct CliArchiveOptions {
    std::string archive;
    std::string printer;
    std::optional<unsigned> disk;
    std::string from, to;

    void AddArchiveOption(CLI::App& sub) {
        sub.add_option("--archive", archive, "Archive folder; default: the archive folder of the settings");
    }
    void AddDateOptions(CLI::App& sub) {
        sub.add_option("--from", from, "First day, YYYY-MM-DD (included)");
        sub.add_option("--to", to, "Last day, YYYY-MM-DD (included)");
    }
    void AddFilterOptions(CLI::App& sub) {
        sub.add_option("--printer", printer, "Printer number, e.g. \"ABC 12345678\" or ABC12345678");
        sub.add_option("--disk", disk, "Disk number, 1 to 999")->check(CLI::Range(1, 999));
        AddDateOptions(sub);
    }

    // The filter; nullopt (with the reason on stderr) when a date is not a
    // calendar date in the form YYYY-MM-DD.
    std::optional<ItemFilter> Filter(const char* command) const {
        ItemFilter filter;
        filter.Printer = printer;
        filter.Disk = disk;
        for (const auto& [text, bound] : {std::pair{&from, &filter.From}, std::pair{&to, &filter.To}}) {
            if (text->empty()) continue;
            *bound = ParseIsoDate(*text);
            if (!*bound) {
                std::cerr << "brantovel-cli " << command << ": not a date YYYY-MM-DD: " << *text << '\n';
                return std::nullopt;
            }
        }
        return filter;
    }

    TArchiveReader Reader(const CliOptions& options) const {
        TQor_Params params(DefaultSettingsEnv(options.registry));
        std::lock_guard lock(params.SettingsLock);
        return TArchiveReader(archive.empty() ? params.FArchiveDir : archive, params.fCurrentReportFile);
    }
};

inline constexpr int kExitReadOk = 0;
inline constexpr int kExitReadFailed = 1;
inline constexpr int kExitReadUsage = 2;
