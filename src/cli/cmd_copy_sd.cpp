// brantovel-cli copy-sd VOLUME: copies the disk folder of an SD card into the
// archive of the settings, as the copy SD card dialog does.
#include "archive/archive_lock.h"
#include "cli_copy_tools.h"
#include "cli_registry.h"
#include "cli_user_interface.h"
#include "common/report_stream_control.h"
#include "platform/volumes.h"
#include "settings/TQor_Params_class.h"
#include "tools/CopyFromSD_model.h"

#include <iostream>
#include <memory>

namespace {
struct CopySdArgs {
    std::string volume;
    bool yes = false;
};

int RunCopySd(const CliOptions& options, const CopySdArgs& args) {
    TSettingsEnv env = DefaultSettingsEnv(options.registry);
    TQor_Params params(std::move(env));
    // The copy replaces the archive's disk folder, and an archiver in another
    // process may write a part file into that very folder: only the archiver
    // itself (the tray menu) can make the copy safely. Held for the whole copy,
    // so that no archiver starts on the archive meanwhile.
    std::shared_ptr<TArchiveLock> archiveLock;
    try {
        std::lock_guard lk(params.SettingsLock);
        archiveLock = TArchiveLock::Take(params.FArchiveDir, "brantovel-cli copy-sd");
    } catch (const EArchiveBusy& e) {
        std::cerr << "brantovel-cli copy-sd: " << e.what()
                  << " Stop that archiver first, or make the copy from its tray menu.\n";
        return 1;
    }
    NoReportStream noArchiver; // see cli_copy_tools.h
    TCopyFromSDModel model(params, noArchiver, SystemVolumes(), UserDecimalSeparator());
    if (!model.SelectDriveRoot(args.volume)) {
        std::cerr << "brantovel-cli copy-sd: " << args.volume
                  << " is not the mount point of a removable volume of at least 500 MB (see brantovel-cli "
                     "volumes)\n";
        return 1;
    }
    if (!model.CopyEnabled()) {
        std::cerr << "brantovel-cli copy-sd: " << model.InfoText() << '\n';
        return 1;
    }
    std::cerr << model.InfoText() << '\n';
    CliUserInterface ui(args.yes);
    return model.Copy(ui) && ui.ErrorCount() == 0 ? 0 : 1;
}

CliCommandRegistration registration("copy-sd", [](CLI::App& app, CliOptions& options) {
    auto args = std::make_shared<CopySdArgs>();
    auto* sub = app.add_subcommand("copy-sd", "Copy the disk folder of an SD card into the archive");
    sub->footer("VOLUME is the mount point of a removable volume listed by `brantovel-cli volumes`. Its one\n"
                "disk folder (e.g. ABC_12345678.007) is copied to the top of the archive folder of the\n"
                "settings, replacing the archive's folder of that name after confirmation (--yes, or a\n"
                "question when stdin is a terminal). Part files on the card are left out; the card is\n"
                "never changed. Exit status 0 when the copy was made, 1 otherwise.");
    sub->add_option("VOLUME", args->volume, "Mount point of the card, e.g. /media/shop/CARD")->required();
    sub->add_flag("--yes,-y", args->yes, "Answer yes to every question (replacing the archive's folder)");
    return [args, &options] { return RunCopySd(options, *args); };
});
} // namespace
