// brantovel-cli settings: shows the stored settings, or changes the port, the
// minimal free space and the autostart entry as the settings dialog's "Ok" does.
#include "cli_registry.h"
#include "host/system_options_sources.h"
#include "settings/ArchOptions_model.h"
#include "settings/autostart_store.h"

#include <filesystem>
#include <iostream>
#include <optional>

namespace {
// An empty optional means the option was not given. That is different from an option given with
// empty text: for --port, empty text clears the stored port.
struct SettingsArgs {
    std::optional<std::string> port;
    std::optional<std::string> freeSpace;
    std::optional<std::string> autostart;
};

// The lock is held while every field is read and written out, so all the lines come from one state
// of the settings.
void PrintSettings(const TQor_Params& p, std::ostream& out) {
    std::lock_guard lock(p.SettingsLock);
    auto b = [](bool v) { return v ? "true" : "false"; };
    out << "Store: " << p.Env().RegistryFile.string() << '\n'
        << "ArchiveDirectory: " << p.FArchiveDir << '\n'
        << "ReportsDirectory: " << p.FReportsDir << '\n'
        << "ComPort: " << p.fComPort << '\n'
        << "FreeDiskSpace: " << p.FFreeDiskSpace << '\n'
        << "Autostart: " << b(p.fAutoStart) << '\n'
        << "CurrentCashRegister: " << p.fCurrentCashRegister << '\n'
        << "CurrentDiskDirectory: " << p.fCurrentDiskDir << '\n'
        << "CurrentDiskNumber: " << p.fCurrentDiskNumber << '\n'
        << "CurrentReportFile: " << p.fCurrentReportFile << '\n'
        << "PartReportSendMode: " << b(p.fReportSendMode) << '\n'
        << "ReportType: " << p.FReportType << '\n'
        << "ReportMode: " << p.FReportMode << '\n'
        << "ReportCashReg: " << p.FRepCashReg << '\n'
        << "ReportDiskNo: " << p.FRepDisk << '\n'
        << "ReportFrom: " << p.FRepFrom << '\n'
        << "ReportTo: " << p.FRepTo << '\n'
        << "ReportNewPage: " << b(p.FRepNewPage) << '\n'
        << "ReportMonth: " << p.FRepMonth << '\n'
        << "SearchCashReg: " << p.FSearchCashReg << '\n'
        << "SearchDiskNo: " << p.FSearchDisk << '\n'
        << "SearchFrom: " << p.FSearchFrom << '\n'
        << "SearchTo: " << p.FSearchTo << '\n'
        << "SearchNewPage: " << b(p.FSearchNewPage) << '\n'
        << "SearchPTU: " << p.FSearchPTU << '\n'
        << "SearchStPTU: " << p.FSearchStPTU << '\n'
        << "SearchBy: " << p.FSearchBy << '\n'
        << "SearchStock: " << p.FSearchStock << '\n'
        << "SearchByCashName: " << b(p.FSearchByCashName) << '\n'
        << "SearchShowParagon: " << b(p.FSearchPar) << '\n';
}

int RunSettings(const CliOptions& options, const SettingsArgs& args) {
    // The autostart entry starts the tray application, which lives beside this
    // program; an entry naming brantovel-cli itself would start nothing useful.
    TSettingsEnv env = DefaultSettingsEnv(options.registry);
    // The tray program is taken to be the file "brantovel" in the folder of ProgramFile. An error
    // while testing it counts as not installed, since is_regular_file then returns false.
    const std::filesystem::path tray = env.ProgramFile.parent_path() / "brantovel";
    std::error_code ec;
    const bool trayInstalled = std::filesystem::is_regular_file(tray, ec);
    // ProgramFile is switched to the tray program only when that file exists. Otherwise the
    // settings keep naming this program.
    if (trayInstalled) env.ProgramFile = tray;
    TQor_Params params(std::move(env));
    // Without any change option, the settings are only printed. No model is built and nothing is
    // saved.
    if (!args.port && !args.freeSpace && !args.autostart) {
        PrintSettings(params, std::cout);
        return 0;
    }

    TOptionsSources sources;
    // Without the tray program, this source always answers false, whatever IsAdmin itself would
    // say.
    sources.IsAdmin = [trayInstalled](const TSettingsEnv& e) { return trayInstalled && IsAdmin(e); };
    TArchOptionsModel model(params, SystemOptionsSources(sources));
    // Unlike the dialog's list, the command line also takes a port that is not
    // listed, and keeps the stored one when no --port is given.
    const auto choice = args.port ? model.ChoosePort(*args.port) : model.KeepStoredPort();
    // A port that is not present only gives a warning: it is still chosen and saved.
    if (args.port && choice == TArchOptionsModel::TPortChoice::Absent)
        std::cerr << "brantovel-cli: warning: port " << *args.port << " is not present now\n";
    if (args.freeSpace) {
        // The dialog's field takes typed digits only.
        if (args.freeSpace->find_first_not_of("0123456789") != std::string::npos) {
            std::cerr << "brantovel-cli: --free-space takes a number of megabytes (digits only)\n";
            return 2;
        }
        model.FreeSpaceText = *args.freeSpace;
    }
    if (args.autostart) {
        // The option is checked against "on" and "off", so any value other than "on" means off
        // here.
        bool wanted = *args.autostart == "on";
        // Only a real change is refused without the tray program. Asking for the value the model
        // already holds passes, and it is set again below.
        if (wanted != model.Autostart && !trayInstalled) {
            std::cerr
                << "brantovel-cli: the autostart entry starts the tray application, which is not installed "
                   "beside brantovel-cli ("
                << tray.string()
                << "); to start the headless archiver with the "
                   "system, run `brantovel-cli run` from a service instead\n";
            return 1;
        }
        // As above, only a change is refused when AutostartEnabled is false, and the message names
        // the autostart folder as not writable.
        if (wanted != model.Autostart && !model.AutostartEnabled) {
            std::cerr << "brantovel-cli: the autostart entry cannot be changed: "
                      << params.Env().AutostartDir.string() << " is not writable\n";
            return 1;
        }
        model.Autostart = wanted;
    }
    // Accept runs only after every check above has passed. No error return comes after it, so
    // either nothing is saved or all the requested changes go through Accept.
    model.Accept();
    // The settings are printed again from params after the save.
    PrintSettings(params, std::cout);
    return 0;
}

CliCommandRegistration registration("settings", [](CLI::App& app, CliOptions& options) {
    auto args = std::make_shared<SettingsArgs>();
    auto* sub = app.add_subcommand(
        "settings",
        "Show every stored setting as \"Name: value\" lines. With --port, --free-space or --autostart, "
        "change "
        "them and save, as the settings dialog's \"Ok\" does (the port name and free space are saved "
        "together "
        "with every other setting; the autostart entry is changed only when its folder is writable). "
        "A running archiver reads the settings when it starts: the change takes effect at its next start.");
    // add_option_function runs the callback only when the option is given. That is what leaves the
    // optional empty otherwise, and it also accepts an empty text.
    sub->add_option_function<std::string>(
           "--port", [args](const std::string& v) { args->port = v; },
           "Serial port of the printer (device path, e.g. /dev/ttyUSB0; see `ports`); an empty text clears "
           "it")
        ->type_name("DEVICE");
    sub->add_option_function<std::string>(
           "--free-space", [args](const std::string& v) { args->freeSpace = v; },
           "Minimal free space on the archive's drive in MB (1,000,000 bytes); empty or too large gives 10")
        ->type_name("MB");
    sub->add_option_function<std::string>(
           "--autostart", [args](const std::string& v) { args->autostart = v; },
           "Start with the session: writes or removes the XDG autostart entry \"OBEL Zaltro 57DU\"")
        ->check(CLI::IsMember({"on", "off"}))
        ->type_name("on|off");
    return std::function<int()>([&options, args] { return RunSettings(options, *args); });
});
} // namespace
