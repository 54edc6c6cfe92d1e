// brantovel-cli volumes: the removable volumes that can be copied into the
// archive as SD cards, with their sizes and the disk folder on each.
#include "cli_copy_tools.h"
#include "cli_registry.h"
#include "common/report_stream_control.h"
#include "platform/volumes.h"
#include "settings/TQor_Params_class.h"
#include "tools/CopyFromSD_model.h"

#include <algorithm>
#include <iostream>
#include <optional>

namespace {
// The model gets a report stream that discards its output. Each drive is selected before its
// status is read, so CopyEnabled, DiskFolder and InfoText describe drive i.
int RunVolumes(const CliOptions& options) {
    TQor_Params params(DefaultSettingsEnv(options.registry));
    NoReportStream noArchiver;
    TCopyFromSDModel model(params, noArchiver, SystemVolumes(), UserDecimalSeparator());
    // Having no suitable volume is not an error: the message goes to stderr and the exit code
    // stays 0.
    if (model.Drives().empty()) {
        std::cerr << "brantovel-cli volumes: no removable volume of at least 500 MB is mounted\n";
        return 0;
    }
    const std::string separator = UserDecimalSeparator();
    for (std::size_t i = 0; i < model.Drives().size(); ++i) {
        model.SelectDrive(static_cast<int>(i));
        const std::string& root = model.Drives()[i];
        std::cout << root << '\t';
        // When the size cannot be had, the size column is left out, but the mount point and status
        // are still printed.
        if (const std::optional<VolumeSize> size = SystemVolumes().Size(root))
            std::cout << CardCapacityText(size->Total, size->Total - std::min(size->Free, size->Total),
                                          separator)
                      << '\t';
        std::cout << (model.CopyEnabled() ? "Nośnik: " + model.DiskFolder() : model.InfoText()) << '\n';
    }
    return 0;
}

CliCommandRegistration registration("volumes", [](CLI::App& app, CliOptions& options) {
    auto* sub = app.add_subcommand("volumes", "List the removable volumes (SD cards) that copy-sd can copy");
    sub->footer("One line per mounted removable volume of at least 500,000,000 bytes: its mount point, its\n"
                "size and use in MB (1,000,000 bytes), and the one disk folder at its root or why it\n"
                "cannot be copied. Fixed disks are never listed.");
    // The runner captures main's options by reference and is called only after parsing has filled
    // them in.
    return [&options] { return RunVolumes(options); };
});
} // namespace
