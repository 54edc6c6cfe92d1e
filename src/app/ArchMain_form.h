#pragma once
// The tray window: never shown itself, it owns the settings object and the
// archiver, shows the link state as the tray icon and offers every function
// through one menu.
#include "ArchOptions_form.h"
#include "archive/archive_lock.h"
#include "link/TQor_Arhiver_class.h"
#include "settings/TQor_Params_class.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class TfrmArchiveViewer;
class VolumeSource;

// What the tray window is built from; the defaults are the real ones, tests
// point them at temporary folders, ptys and fake port lists.
struct TfrmMainSetup {
    TSettingsEnv Settings;           // where the settings live
    TQor_ArhiverOptions Archiver;    // the archiver's wiring; the window binds its events
    TOptionsSources OptionsSources;  // what the settings dialog offers
    VolumeSource* Volumes = nullptr; // the SD card dialog's volumes; none: the system's
    // Shows a message at the tray icon (title, text); none: the tray icon's own.
    std::function<void(const QString&, const QString&)> TrayMessage;
};

class TfrmMain : public QObject {
    Q_OBJECT
  public:
    // The start work: application title and tray hint, high priority, the
    // settings object, the archiver, the archive folder check (which may ask
    // the program to end: TerminateRequested), the events, the grey icon, the
    // hidden items. An error while the settings object or the archiver is
    // created is shown in the standard error box; the window then runs on with
    // the items that need the missing object disabled.
    explicit TfrmMain(TfrmMainSetup setup, QObject* parent = nullptr);
    ~TfrmMain() override; // frees the archiver, then the settings object

    // The archive folder was missing: the program ends without showing the icon.
    bool TerminateRequested() const { return fTerminate; }
    // Shows the tray icon (the program body does this when it goes on). While
    // the settings name no printer port, a message says once per start that
    // it is chosen in "Ustawienia"; a click on it opens them.
    void ShowTray();
    // A second start asked this instance to come forward: the menu opens, or,
    // while a modal dialog is up, that dialog comes forward instead.
    void ComeForward();

    int TrayIconIndex() const { return fTrayIconIndex; }
    TQor_Params* Params() const { return fParams.get(); }
    TQor_Arhiver* Archiver() const { return fArch.get(); }

    // The archiver's options with this window's events bound: every event is
    // handed to this window's thread without waiting for it.
    TQor_ArhiverOptions BindEvents(TQor_ArhiverOptions options);

    QSystemTrayIcon* trayIcon;
    QMenu* trayPopup;
    QAction* mm_Close;
    QAction* mm_Options;
    QAction* N1;
    QAction* est1;
    QAction* N2;
    QMenu* mm_BaudRate;
    QAction* mm_9600;
    QAction* mm_19200;
    QAction* mm_38400;
    QAction* mm_57600;
    QAction* mm_115200;
    QAction* mmCopyDisk;
    QAction* SkopiujkartySDnadysk1;
    QAction* mmArchiveViewer; // "Przeglądarka archiwum", after the SD card item
    QAction* N3;
    QAction* Informacje1;
    QAction* Pomoc1;

  public slots:
    // The icon of a link state: 0 grey, 1 yellow, 2 green.
    void SetTrayIconIndex(int index);
    // The speed item with this tag becomes the checked one.
    void SetSpeedMark(int index);
    // After a device change: grey when the port is not open.
    void DevChange();

    void Pomoc1Click();
    void Informacje1Click();
    void mmCopyDiskClick();
    void SkopiujkartySDnadysk1Click();
    // Opens the archive viewer, or brings forward the one already open.
    void mmArchiveViewerClick();
    void mm_OptionsClick();
    void mm_CloseClick();
    void mm_BaudRateItemClick(QAction* item);
    void trayIconClick(QSystemTrayIcon::ActivationReason reason);

  signals:
    void trayIconIndexChanged(int index);
    // "Zakończ": the program body ends the event loop.
    void closeRequested();

  private:
    void BuildMenu();
    // While a modal dialog is up the menu is not offered: it could start a
    // second dialog (a second copy beside the first). The dialog comes
    // forward instead; returns whether there was one.
    bool BringModalDialogForward();
    void FormCreate(TfrmMainSetup& setup);

    std::unique_ptr<TQor_Params> fParams;
    // The archive served: held from before the archiver starts until after it ends.
    std::shared_ptr<TArchiveLock> fArchiveLock;
    std::unique_ptr<TQor_Arhiver> fArch; // declared after fParams: freed first
    TOptionsSources fOptionsSources;
    VolumeSource* fVolumes = nullptr;
    std::function<void(const QString&, const QString&)> fTrayMessage;
    bool fPortHintShown = false;
    QPointer<TfrmArchiveViewer> fViewer;
    QActionGroup* fSpeedGroup = nullptr;
    int fTrayIconIndex = 0;
    bool fTerminate = false;
};
