// brantovel-cli: the archiver without a GUI.
#include "cli_registry.h"
#include "platform/system_registry.h"

#include <iostream>
#include <map>

// This is a function-local static, so registrations made by other files' static initialisers
// always find the list constructed, whatever order those files initialise in.
std::vector<std::pair<std::string, CliRegistrar>>& CliCommands() {
    static std::vector<std::pair<std::string, CliRegistrar>> commands;
    return commands;
}

CliCommandRegistration::CliCommandRegistration(std::string name, CliRegistrar registrar) {
    CliCommands().emplace_back(std::move(name), std::move(registrar));
}

int main(int argc, char** argv) {
    CLI::App app{"Brantovel: the PC-side archive of a ZALTRO 57DU fiscal printer's electronic copy.\n"
                 "Serves the printer's serial link, keeps the archive and its key files, and checks them."};
    app.set_version_flag("--version", std::string("brantovel-cli ") + BRANTOVEL_VERSION);
    CliOptions options;
    // The global options: accepted before the subcommand and after it, and
    // shown in every subcommand's --help.
    const auto addGlobalOptions = [&options](CLI::App& on) {
        on.add_option("--registry", options.registry,
                      HasSystemRegistry()
                          ? "Settings store (hive file); default $BRANTOVEL_REGISTRY, else the "
                            "registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora"
                          : "Settings store (hive file); default $BRANTOVEL_REGISTRY, else "
                            "$XDG_CONFIG_HOME/brantovel/registry.reg");
    };
    addGlobalOptions(app);
    // Exactly one subcommand must be given.
    app.require_subcommand(1);

    std::map<CLI::App*, std::function<int()>> runners;
    for (auto& [name, registrar] : CliCommands()) {
        (void)name;
        auto run = registrar(app, options);
        // Each registrar is expected to add exactly one subcommand, which is the last in the list.
        // Its runner is keyed by that subcommand's pointer.
        CLI::App* sub = app.get_subcommands({}).back();
        // Added to every subcommand too, so that --registry is accepted after the subcommand name.
        addGlobalOptions(*sub);
        runners[sub] = std::move(run);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as parse errors too. app.exit prints the text and
        // returns the exit code.
        return app.exit(e);
    }
    try {
        // After parsing, only the subcommands actually given are listed. The first one with a
        // runner runs, and its result is the exit code.
        for (auto* sub : app.get_subcommands())
            if (auto it = runners.find(sub); it != runners.end()) return it->second();
    } catch (const std::exception& e) {
        std::cerr << "brantovel-cli: " << e.what() << '\n';
        return 1;
    }
    // Reached only when no given subcommand has a runner.
    return 1;
}
