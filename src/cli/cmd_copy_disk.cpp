// brantovel-cli copy-disk SOURCE TARGET [--yes]: copies one stored disk folder
// as the copy disk dialog does (part files at its top discarded first).
#include "cli_registry.h"
#include "cli_user_interface.h"
#include "tools/folder_copy.h"

namespace {
struct CopyDiskArgs {
    std::string source;
    std::string target;
    bool yes = false;
};

CliCommandRegistration registration("copy-disk", [](CLI::App& app, CliOptions&) {
    auto args = std::make_shared<CopyDiskArgs>();
    auto* sub =
        app.add_subcommand("copy-disk", "Copy one stored disk folder (printer and disk number) to a folder");
    sub->add_option("SOURCE", args->source, "The disk folder, e.g. /archive/ABC_12345678.007")->required();
    sub->add_option("TARGET", args->target, "The folder that receives the copy")->required();
    sub->add_flag("--yes,-y", args->yes, "Answer yes to every question (replacing an earlier copy)");
    return [args] {
        CliUserInterface ui(args->yes);
        const bool copied = CopyDiskFolder(args->source, args->target, ui);
        return copied && ui.ErrorCount() == 0 ? 0 : 1;
    };
});
} // namespace
