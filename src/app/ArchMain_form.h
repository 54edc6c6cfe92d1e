#pragma once
// The tray window: never shown itself, a view over the archiver's host (which
// owns the settings object and the archiver and runs the start-up checks). It
// draws the host's state as the tray icon and offers every function through
// one menu.
#include "ArchOptions_form.h"
#include "host/archiver_host.h"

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
    TQor_ArhiverOptions Archiver;    // the archiver's wiring; the host binds its events
    TOptionsSources OptionsSources;  // what the settings dialog offers
    VolumeSource* Volumes = nullptr; // the SD card dialog's volumes; none: the system's
    // Shows a message at the tray icon (title, text); none: the tray icon's own.
    std::function<void(const QString&, const QString&)> TrayMessage;
};

class TfrmMain : public QObject {
    Q_OBJECT
  public:
    // The start work: the title as the tray hint, the hidden items, then the
    // host's start-up (high priority, the settings object, the archive folder
    // check, which may ask the program to end: TerminateRequested, the archive
    // lock, the archiver) with its messages in the standard error box, and the
    // grey icon. When the settings object or the archiver could not be made,
    // the window runs on with the items that need the missing object disabled.
    explicit TfrmMain(TfrmMainSetup setup, QObject* parent = nullptr);
    ~TfrmMain() override; // frees the host: the archiver, then the settings object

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
    TQor_Params* Params() const { return fHost ? fHost->Params() : nullptr; }
    TQor_Arhiver* Archiver() const { return fHost ? fHost->Archiver() : nullptr; }

    // The host's events with this window's drawing bound: an event raised on
    // another thread is handed to this window's thread without waiting for it;
    // one raised on this window's thread is drawn at once.
    TArchiverHostEvents BindEvents(TArchiverHostEvents events);

    // The members keep the names of the tray window's controls.
    QSystemTrayIcon* trayIcon; // the notification-area icon
    QMenu* trayPopup;          // its menu
    QAction* mm_Close;         // "Zakończ"
    QAction* mm_Options;       // "Ustawienia"
    QAction* N1;               // the separator above "Zakończ"
    QAction* est1;             // "Test": hidden and disabled
    QAction* N2;               // the hidden separator above "Test"
    QMenu* mm_BaudRate;        // "Prędkość transmisji": the hidden speed submenu
    QAction* mm_9600;          // its speed items, tags 0 to 4
    QAction* mm_19200;
    QAction* mm_38400;
    QAction* mm_57600;
    QAction* mm_115200;
    QAction* mmCopyDisk;            // "Skopiuj dysk do…"
    QAction* SkopiujkartySDnadysk1; // "Skopiuj kartę SD na dysk..."
    QAction* mmArchiveViewer;       // "Przeglądarka archiwum", after the SD card item
    QAction* N3;                    // the separator below "Informacje"
    QAction* Informacje1;           // "Informacje": the about box
    QAction* Pomoc1;                // "Pomoc": the help's contents

  public slots:
    // The icon of a link state: 0 grey, 1 yellow, 2 green.
    void SetTrayIconIndex(int index);
    // The speed item with this tag becomes the checked one.
    void SetSpeedMark(int index);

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

    std::unique_ptr<TArchiverHost> fHost;
    TOptionsSources fOptionsSources;
    VolumeSource* fVolumes = nullptr;
    std::function<void(const QString&, const QString&)> fTrayMessage;
    bool fPortHintShown = false;
    QPointer<TfrmArchiveViewer> fViewer;
    QActionGroup* fSpeedGroup = nullptr;
    int fTrayIconIndex = 0;
    bool fTerminate = false;
};
