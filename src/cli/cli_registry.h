#pragma once
// Each subcommand of brantovel-cli lives in its own file and registers itself
// here, so that main only parses and dispatches.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

struct CliOptions {
    std::string registry; // --registry FILE, shared by every subcommand
};

// Adds the subcommand to `app`; the returned callable runs it and gives the exit code.
using CliRegistrar = std::function<std::function<int()>(CLI::App& app, CliOptions& options)>;

struct CliCommandRegistration {
    CliCommandRegistration(std::string name, CliRegistrar registrar);
};

// The registered subcommands, in registration order.
std::vector<std::pair<std::string, CliRegistrar>>& CliCommands();
