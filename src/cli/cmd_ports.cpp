// brantovel-cli ports: the serial ports present, as the settings dialog lists them.
#include "cli_registry.h"
#include "link/TComPort.h"

#include <iostream>

namespace {
CliCommandRegistration registration("ports", [](CLI::App& app, CliOptions&) {
    app.add_subcommand("ports", "List the serial ports present (device paths), one per line");
    return [] {
        std::vector<std::string> ports;
        EnumComPorts(ports);
        for (const auto& p : ports)
            std::cout << p << '\n';
        return 0;
    };
});
} // namespace
