// brantovel-cli run: serves the printer link until SIGINT or SIGTERM, as the
// tray application does: a view over the archiver's host that prints every
// notice as one line on stderr.
#include "cli_registry.h"
#include "common/user_interface.h"
#include "host/archiver_host.h"
#include "platform/instance_record.h"
#include "platform/signals.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

namespace {
struct RunOptions {
    std::string port;
    std::string archive;
    bool trace = false;
};

// Events arrive on several threads; each line goes out whole.
void Line(const std::string& text) {
    static std::mutex m;
    std::lock_guard lk(m);
    std::cerr << text << std::endl;
}

// The host's messages (the tray's error boxes) as lines.
class LineUserInterface : public UserInterface {
  public:
    void ShowError(const std::string& text) override { Line(text); }
    bool Confirm(const std::string&) override { return false; }
    bool Progress(const std::string&, std::uint64_t, std::uint64_t) override { return true; }
};

TArchiverHostEvents LineEvents(bool trace) {
    TArchiverHostEvents e;
    e.OnNewState = [](int s) { Line("link state: " + std::to_string(s)); };
    e.OnSpeedMark = [](int i) { Line("line speed: " + TArchiverHost::SpeedName(i)); };
    e.OnDevChange = [](bool open) { Line(std::string("device change: port ") + (open ? "open" : "closed")); };
    e.OnPortError = [](const std::string& text) { Line("port error: " + text); };
    e.OnError = [](const std::string& text) { Line("error: " + text); };
    if (trace) e.Trace = [](std::string_view l) { Line(std::string(l)); };
    return e;
}

int Run(const CliOptions& global, const RunOptions& opt) {
    BlockStopSignals(); // before any thread starts

    // One archiver per settings store (the current disk lives in it): the
    // machine's registry on Windows (the whole session), the settings file's
    // folder elsewhere. A second one ends before it reads the settings or
    // touches a port. The archive's own lock is the host's.
    TArchiverHostSetup setup;
    setup.Settings = DefaultSettingsEnv(global.registry);
    const std::filesystem::path lockFolder = setup.Settings.RegistryFile.parent_path();
    std::error_code folderError;
    if (!lockFolder.empty()) std::filesystem::create_directories(lockFolder, folderError);
    TInstanceRecord instance;
    if (instance.CheckPreviousInstance(0, kSingleInstanceKey, 1, lockFolder)) {
        Line("another archiver already runs with these settings; this one ends");
        return 1;
    }

    setup.Holder = "brantovel-cli run";
    setup.PortForRun = opt.port; // for this run only: saves keep the stored values
    setup.ArchiveForRun = opt.archive;
    setup.Events = LineEvents(opt.trace);
    LineUserInterface ui;
    TArchiverHost host(std::move(setup), ui);
    switch (host.Outcome()) {
    case TArchiverHost::TOutcome::Serving:
        break;
    case TArchiverHost::TOutcome::NoArchiveFolder:
        Line("archive folder: " + host.ArchiveDir() + "; this archiver ends.");
        return 1;
    case TArchiverHost::TOutcome::ArchiveBusy:
    case TArchiverHost::TOutcome::Failed:
        Line("This archiver ends.");
        return 1;
    }

    const std::string port = host.PortName();
    Line("serving " + (port.empty() ? std::string("(no port)") : port) + " (port " +
         (host.PortConnected() ? "open" : "closed") + "), archive " + host.ArchiveDir());
    if (host.PortChoiceNeeded())
        Line("no serial port is set: give --port DEVICE, or store one with `brantovel-cli settings --port "
             "DEVICE` (see `brantovel-cli ports`)");
    const std::string sig = WaitForStopSignal();
    Line("stopping on " + sig);
    return 0;
}

CliCommandRegistration registration("run", [](CLI::App& app, CliOptions& global) {
    auto opt = std::make_shared<RunOptions>();
    auto* sub = app.add_subcommand(
        "run", "Serve the printer's serial link until SIGINT or SIGTERM, as the tray application does.\n"
               "Replies to every request, stores what the printer sends below the archive folder, reopens\n"
               "the port when its device comes back. Link state, device changes, speed changes, port errors\n"
               "and errors are printed one per line on stderr.");
    sub->add_option("--port", opt->port,
                    "Serial device for this run (e.g. /dev/ttyUSB0); default: the stored setting");
    sub->add_option("--archive", opt->archive, "Archive folder for this run; default: the stored setting");
    sub->add_flag("--trace", opt->trace, "Print every received frame and every reply in hex");
    return [opt, &global] { return Run(global, *opt); };
});
} // namespace
