#include "program_body.h"

#include "ArchMain_form.h"
#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"
#include "help_files.h"
#include "platform/signals.h"
#include "qt_user_interface.h"
#include "sdabout.h"
#include "single_instance.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <iostream>
#include <thread>

namespace {
// SIGINT and SIGTERM end the program as "Zakończ" does: a thread waits for
// them (they are blocked everywhere else) and asks the event loop to quit.
class TStopSignalWatch {
  public:
    explicit TStopSignalWatch(QApplication& app) {
        thread_ = std::thread([&app] {
            // Empty: the program ends by itself and lets this thread go.
            if (!WaitForStopSignal().empty())
                QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    }
    ~TStopSignalWatch() {
        WakeStopSignalWait();
        thread_.join();
    }

  private:
    std::thread thread_;
};
} // namespace

int RunTrayApplication(QApplication& app, TSingleInstance& instance, const TAppArguments& args) {
    TfrmMainSetup setup;
    setup.Settings = DefaultSettingsEnv(args.Registry);
    auto form = std::make_unique<TfrmMain>(std::move(setup));
    if (form->TerminateRequested()) return 1; // no icon was shown

    form->ShowTray();
    QObject::connect(form.get(), &TfrmMain::closeRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    try {
        instance.Listen([f = form.get()] { f->ComeForward(); });
    } catch (const std::exception& e) {
        // The program still runs; only a later start cannot bring it forward.
        std::cerr << "brantovel: " << e.what() << std::endl;
    }
    const int code = app.exec();
    form.reset(); // the archiver, then the settings object
    return code;
}

int RunBrantovel(int argc, char** argv) {
    CLI::App cli{"brantovel: the tray application of the ZALTRO 57DU fiscal printer's archive.\n"
                 "Serves the printer's serial link and shows its state as an icon in the notification\n"
                 "area (grey: no dialogue yet or port lost, yellow: the printer asked for the time,\n"
                 "green: it sent data). Only one instance runs per user; a second start brings the\n"
                 "first one's menu forward and ends."};
    TAppArguments args;
    std::string registry;
    cli.add_option("--registry", registry,
                   "Settings store (hive file); default $BRANTOVEL_REGISTRY, else "
                   "$XDG_CONFIG_HOME/brantovel/registry.reg");
    cli.set_version_flag("--version", std::string("brantovel ") + GetVersionText().toStdString());
    cli.allow_extras(); // Qt's own options (-platform, -style ...)
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    args.Registry = registry;

    // The shared hash and cipher first, while no other thread exists.
    SharedSHA1();
    SharedCipher();
    BlockStopSignals(); // before any thread starts, so that only the watch sees them

    TSingleInstance instance(QString::fromLatin1(kInstanceKey));
    try {
        if (!instance.Acquire()) {
            // A second start: no window, no settings, no port.
            QCoreApplication core(argc, argv);
            if (!instance.AskFirstToComeForward())
                std::cerr << "brantovel: already running (" << instance.LockFile().string() << ")\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "brantovel: " << e.what() << '\n';
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brantovel"));
    QApplication::setApplicationVersion(GetVersionText());
    // The tray application lives on without a window.
    QApplication::setQuitOnLastWindowClosed(false);
    ApplicationHelp().SetFolders(THelpFiles::DefaultFolders());
    // Qt's own texts (context menus of the edits, standard buttons) in Polish,
    // where the system has them (Debian: qt6-translations-l10n).
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    TStopSignalWatch stopWatch(app);
    return RunTrayApplication(app, instance, args);
}
