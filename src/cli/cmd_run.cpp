// brantovel-cli run: serves the printer link until SIGINT or SIGTERM, as the
// tray application does, with every notice as one line on stderr.
#include "archive/archive_lock.h"
#include "cli_registry.h"
#include "common/text.h"
#include "link/TQor_Arhiver_class.h"
#include "platform/instance_record.h"
#include "platform/signals.h"
#include "settings/TQor_Params_class.h"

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

int Run(const CliOptions& global, const RunOptions& opt) {
    BlockStopSignals(); // before any thread starts

    // One archiver per settings store (the current disk lives in it): the
    // machine's registry on Windows (the whole session), the settings file's
    // folder elsewhere. A second one ends before it reads the settings or
    // touches a port. The archive's own lock follows below.
    TSettingsEnv env = DefaultSettingsEnv(global.registry);
    const std::filesystem::path lockFolder = env.RegistryFile.parent_path();
    std::error_code folderError;
    if (!lockFolder.empty()) std::filesystem::create_directories(lockFolder, folderError);
    TInstanceRecord instance;
    if (instance.CheckPreviousInstance(0, kSingleInstanceKey, 1, lockFolder)) {
        Line("another archiver already runs with these settings; this one ends");
        return 1;
    }

    TQor_Params params(std::move(env));
    std::string archiveDir;
    {
        std::lock_guard lk(params.SettingsLock);
        // For this run only: saves made while serving keep the stored values.
        if (!opt.port.empty()) params.OverrideForRun(&TQor_Params::fComPort, opt.port);
        if (!opt.archive.empty())
            params.OverrideForRun(&TQor_Params::FArchiveDir, AddLastChar(opt.archive, '/'));
        archiveDir = params.FArchiveDir;
    }
    if (!params.EnsureDefaultArchiveFolder()) {
        Line("Brak dostępu do folderu archiwizacji. (" + archiveDir + ")");
        return 1;
    }
    // One archiver per archive, whatever settings file started the other one;
    // held until the archiver below has ended.
    std::shared_ptr<TArchiveLock> archiveLock;
    try {
        archiveLock = TArchiveLock::Take(archiveDir, "brantovel-cli run");
    } catch (const EArchiveBusy& e) {
        Line(std::string(e.what()) + " This archiver ends.");
        return 1;
    }

    TQor_ArhiverOptions o;
    o.OnNewState = [](int s) { Line("link state: " + std::to_string(s)); };
    o.OnSpeedMark = [](int i) {
        static const char* kSpeeds[] = {"9600", "19200", "38400", "57600", "115200"};
        Line("line speed: " + std::string(i >= 0 && i < 5 ? kSpeeds[i] : "?"));
    };
    o.OnError = [](const std::string& e) { Line("error: " + e); };
    if (opt.trace) o.Trace = [](std::string_view l) { Line(std::string(l)); };

    auto portError = [&params](std::string& last) {
        std::lock_guard lk(params.SettingsLock);
        if (params.fComError != last) {
            last = params.fComError;
            if (!last.empty()) Line("port error: " + last);
        }
    };
    std::string lastError;
    {
        std::lock_guard lk(params.SettingsLock);
        lastError = params.fComError; // errors from before this run are not news
    }
    TQor_Arhiver* self = nullptr;
    std::mutex selfLock;
    o.OnDevChange = [&] {
        std::lock_guard lk(selfLock);
        Line(std::string("device change: port ") + (self && self->PortConnected() ? "open" : "closed"));
        portError(lastError);
    };

    std::string port;
    {
        std::lock_guard lk(params.SettingsLock);
        port = params.fComPort;
    }
    {
        TQor_Arhiver arch(params, std::move(o));
        {
            std::lock_guard lk(selfLock);
            self = &arch;
        }
        portError(lastError);
        Line("serving " + (port.empty() ? std::string("(no port)") : port) + " (port " +
             (arch.PortConnected() ? "open" : "closed") + "), archive " + archiveDir);
        if (port.empty())
            Line(
                "no serial port is set: give --port DEVICE, or store one with `brantovel-cli settings --port "
                "DEVICE` (see `brantovel-cli ports`)");
        const std::string sig = WaitForStopSignal();
        Line("stopping on " + sig);
        {
            std::lock_guard lk(selfLock);
            self = nullptr;
        }
    }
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
