#pragma once
// A tray window over a temporary settings hive and archive folder, with
// message boxes answered by a watcher and help pages recorded, not opened.
#include "ArchMain_form.h"
#include "help_files.h"
#include "temp_settings.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Closes every message box that comes up while it lives and keeps its text.
class MessageBoxWatcher {
  public:
    MessageBoxWatcher() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                texts.push_back(box->text().toStdString());
                box->done(answer);
            }
        });
        timer_.start();
    }
    std::vector<std::string> texts;
    int answer = QMessageBox::Ok;

  private:
    QTimer timer_;
};

// Runs `step` on the first modal dialog that opens (from a 0 ms timer), as a
// user answering it.
template <class Dialog> void OnModal(std::function<void(Dialog*)> step) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(d);
        }
    });
    timer->start();
}

struct AppFixture {
    TempSettings settings;
    const TempDir& home = settings.Folder();
    std::vector<QUrl> helpOpened;

    AppFixture() {
        ApplicationHelp().SetFolders({home.path() / "help"});
        ApplicationHelp().SetOpener([this](const QUrl& url) {
            helpOpened.push_back(url);
            return true;
        });
    }
    ~AppFixture() { ApplicationHelp() = THelpFiles(); }

    std::filesystem::path ArchiveDir() const { return settings.ArchiveDir(); }
    std::filesystem::path Registry() const { return settings.RegistryFile(); }
    TSettingsEnv Settings() const { return settings.Env(); }

    // The setup of a tray window over this fixture; the port list is empty
    // unless a test gives one.
    TfrmMainSetup Setup(std::vector<std::string> ports = {}) const {
        TfrmMainSetup s;
        s.Settings = Settings();
        s.Archiver.WatchDevices = false;
        s.OptionsSources.ListPorts = [ports] { return ports; };
        return s;
    }

    // Stores settings as the program would (the test changes `params` first).
    void Store(const std::function<void(TQor_Params&)>& change) const { settings.Store(change); }

    std::unique_ptr<TfrmMain> MakeForm(std::vector<std::string> ports = {}) const {
        return std::make_unique<TfrmMain>(Setup(std::move(ports)));
    }
};
