/*
 * A tray-only window that builds its menu, hands start-up to TArchiverHost and turns the host's
 * state and speed events into icon and menu changes on its own thread. Each menu action that opens
 * something first looks for a modal dialog and brings it forward instead, so two dialogs never
 * stack. Actions that need the settings object or the archiver return quietly when the host could
 * not make them. Teardown order matters: the viewer goes first, then the host with its threads,
 * then the menu.
 */
#include "ArchMain_form.h"

#include "ArchiveViewer_form.h"
#include "CopyDisk_form.h"
#include "CopyFromSD.h"
#include "help_files.h"
#include "platform/volumes.h"
#include "qt_user_interface.h"
#include "sdabout.h"
#include "tray_art.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>

#include <iostream>
#include <iterator>
#include <string>

// The menu is built before the tray icon, because the icon takes it as its context menu.
// FormCreate runs last, because it hides menu items and sets the icon, and both must already
// exist.
TfrmMain::TfrmMain(TfrmMainSetup setup, QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("Telvorin"));
    fOptionsSources = setup.OptionsSources;
    fVolumes = setup.Volumes;
    BuildMenu();
    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setObjectName(QStringLiteral("trayIcon"));
    trayIcon->setContextMenu(trayPopup);
    // This is link state 0, the grey icon. fTrayIconIndex also starts at 0, so the later
    // SetTrayIconIndex(0) does not load it again.
    trayIcon->setIcon(TrayStateIcon(0));
    connect(trayIcon, &QSystemTrayIcon::activated, this, &TfrmMain::trayIconClick);
    // The only message the icon shows is the one about the missing port.
    connect(trayIcon, &QSystemTrayIcon::messageClicked, this, &TfrmMain::mm_OptionsClick);
    // The default message lambda captures this and uses trayIcon, which exists by this point.
    fTrayMessage =
        setup.TrayMessage ? std::move(setup.TrayMessage) : [this](const QString& title, const QString& text) {
            // The settings picture, not a style's icon that may be missing.
            trayIcon->showMessage(title, text, MenuImage(5), 20000);
        };
    FormCreate(setup);
}

TfrmMain::~TfrmMain() {
    delete fViewer; // it reads through the settings object
    fHost.reset();  // the archiver first (its port and threads end), then the settings object
    // trayPopup was made without a Qt parent, so nothing else frees it.
    delete trayPopup;
}

void TfrmMain::BuildMenu() {
    trayPopup = new QMenu();
    trayPopup->setObjectName(QStringLiteral("trayPopup"));
    // An image of -1 leaves the item without an icon.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, int image = -1) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (image >= 0) a->setIcon(MenuImage(image));
        return a;
    };
    Pomoc1 = item(trayPopup, "Pomoc1", QStringLiteral("Pomoc"), 1);
    Informacje1 = item(trayPopup, "Informacje1", QStringLiteral("Informacje"), 2);
    N3 = trayPopup->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));

    mm_BaudRate = new QMenu(QStringLiteral("Prędkość transmisji"), trayPopup);
    mm_BaudRate->setObjectName(QStringLiteral("mm_BaudRate"));
    trayPopup->addMenu(mm_BaudRate);
    fSpeedGroup = new QActionGroup(this);
    fSpeedGroup->setExclusive(true);
    // These are the addresses of the five speed members, filled in by tag. The static_assert stops
    // the build if the host's speed count and this list drift apart.
    QAction** speeds[] = {&mm_9600, &mm_19200, &mm_38400, &mm_57600, &mm_115200};
    static_assert(std::size(speeds) == TArchiverHost::SpeedCount());
    for (int tag = 0; tag < TArchiverHost::SpeedCount(); ++tag) {
        const std::string caption = TArchiverHost::SpeedName(tag);
        QAction* a = item(mm_BaudRate, ("mm_" + caption).c_str(), QString::fromStdString(caption));
        a->setCheckable(true);
        a->setData(tag);
        fSpeedGroup->addAction(a);
        *speeds[tag] = a;
    }
    // The action group is exclusive, so later SetSpeedMark calls move this single check.
    mm_9600->setChecked(true);
    connect(fSpeedGroup, &QActionGroup::triggered, this, &TfrmMain::mm_BaudRateItemClick);

    mmCopyDisk = item(trayPopup, "mmCopyDisk", QStringLiteral("Skopiuj dysk do\u2026"), 4);
    SkopiujkartySDnadysk1 =
        item(trayPopup, "SkopiujkartySDnadysk1", QStringLiteral("Skopiuj kartę SD na dysk..."), 3);
    mmArchiveViewer = item(trayPopup, "mmArchiveViewer", QStringLiteral("Przeglądarka archiwum"), 5);
    mm_Options = item(trayPopup, "mm_Options", QStringLiteral("Ustawienia"), 5);
    N2 = trayPopup->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    est1 = item(trayPopup, "est1", QStringLiteral("Test"));
    N1 = trayPopup->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mm_Close = item(trayPopup, "mm_Close", QStringLiteral("Zakończ"), 0);

    // The tray host may open the menu itself (a right click): not over a modal dialog.
    connect(trayPopup, &QMenu::aboutToShow, this, [this] {
        // The close is queued so it runs after the menu has opened, not inside its aboutToShow
        // signal.
        if (BringModalDialogForward())
            QMetaObject::invokeMethod(trayPopup, &QMenu::close, Qt::QueuedConnection);
    });

    connect(Pomoc1, &QAction::triggered, this, &TfrmMain::Pomoc1Click);
    connect(Informacje1, &QAction::triggered, this, &TfrmMain::Informacje1Click);
    connect(mmCopyDisk, &QAction::triggered, this, &TfrmMain::mmCopyDiskClick);
    connect(SkopiujkartySDnadysk1, &QAction::triggered, this, &TfrmMain::SkopiujkartySDnadysk1Click);
    connect(mmArchiveViewer, &QAction::triggered, this, &TfrmMain::mmArchiveViewerClick);
    connect(mm_Options, &QAction::triggered, this, &TfrmMain::mm_OptionsClick);
    connect(mm_Close, &QAction::triggered, this, &TfrmMain::mm_CloseClick);
}

TArchiverHostEvents TfrmMain::BindEvents(TArchiverHostEvents e) {
    // Raised on the port's event thread, the archiver's loop thread or this
    // window's own: handed to this window's thread, never waited for. The host
    // is freed before this object, so `this` outlives every caller.
    e.OnNewState = [this](int aNewState) {
        // AutoConnection calls directly when the caller is on this object's thread and posts
        // otherwise. Either way the caller does not wait.
        QMetaObject::invokeMethod(
            this, [this, aNewState] { SetTrayIconIndex(aNewState); }, Qt::AutoConnection);
    };
    e.OnSpeedMark = [this](int aIndex) {
        QMetaObject::invokeMethod(
            this, [this, aIndex] { SetSpeedMark(aIndex); }, Qt::AutoConnection);
    };
    // A message box is never opened inside the caller (it may be the host's start).
    e.OnError = [this](const std::string& text) {
        // The text reaches standard error at once, on the caller's thread. The box is queued even
        // from this thread.
        std::cerr << "brantovel: " << text << std::endl;
        const QString message = QString::fromStdString(text);
        QMetaObject::invokeMethod(
            this, [message] { ShowStandardError(message); }, Qt::QueuedConnection);
    };
    return e;
}

// Numbers in the comments below follow the start steps; step 8 comes early on purpose.
void TfrmMain::FormCreate(TfrmMainSetup& setup) {
    // 1. Title and tray hint.
    trayIcon->setToolTip(QString::fromStdString(TArchiverHost::Title()));
    // 8 (early, so that a failed start leaves them hidden too).
    est1->setVisible(false);
    est1->setEnabled(false);
    // The speed submenu stays hidden, but SetSpeedMark still keeps its check in step with the
    // host.
    mm_BaudRate->menuAction()->setVisible(false);
    N2->setVisible(false);
    // 2 to 5 and 6: high priority, the settings object, the archive folder
    // check, the archiver, its events.
    TArchiverHostSetup host;
    host.Settings = std::move(setup.Settings);
    host.Holder = "brantovel";
    host.HighPriority = true;
    host.Archiver = std::move(setup.Archiver);
    host.Events = BindEvents({});
    TQtUserInterface ui;
    fHost = std::make_unique<TArchiverHost>(std::move(host), ui);
    // The rest of the start is skipped and TerminateRequested then returns true. The icon is still
    // set below.
    if (fHost->MustEnd()) {
        fTerminate = true;
    } else if (fHost->Outcome() == TArchiverHost::TOutcome::Failed) {
        // The program runs on with the link disabled: nothing may use the
        // missing objects.
        mm_Options->setEnabled(false);
        mmCopyDisk->setEnabled(false);
        SkopiujkartySDnadysk1->setEnabled(false);
        // The viewer needs only the settings object, so it stays usable when just the archiver
        // failed.
        mmArchiveViewer->setEnabled(Params() != nullptr);
    }
    // 7. The icon starts grey.
    SetTrayIconIndex(fHost->State());
}

void TfrmMain::ShowTray() {
    trayIcon->show();
    // fHost always exists after construction, since FormCreate makes it unconditionally. The hint
    // shows at most once per instance.
    if (fPortHintShown || !fHost->PortChoiceNeeded()) return;
    fPortHintShown = true;
    // The texts are built with an explicit length, so they need no terminating null.
    fTrayMessage(QString::fromUtf8(kNoPortTitle.data(), static_cast<qsizetype>(kNoPortTitle.size())),
                 QString::fromUtf8(kNoPortMessage.data(), static_cast<qsizetype>(kNoPortMessage.size())));
}

bool TfrmMain::BringModalDialogForward() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    // A minimized dialog is restored first; raising it alone would leave it minimized.
    if (modal->isMinimized()) modal->showNormal();
    modal->raise();
    modal->activateWindow();
    return true;
}

void TfrmMain::ComeForward() {
    if (BringModalDialogForward()) return;
    trayPopup->popup(QCursor::pos());
    // The menu window is activated so that it takes keyboard focus after the second start's
    // request.
    trayPopup->activateWindow();
}

void TfrmMain::SetTrayIconIndex(int index) {
    // Indexes outside 0..2 are ignored. The icon is reloaded only on a change, but the signal is
    // emitted on every valid call.
    if (index < 0 || index > 2) return;
    if (index != fTrayIconIndex) trayIcon->setIcon(TrayStateIcon(index));
    fTrayIconIndex = index;
    emit trayIconIndexChanged(index);
}

// A tag that matches no item leaves the current check as it is.
void TfrmMain::SetSpeedMark(int index) {
    const auto actions = fSpeedGroup->actions();
    for (QAction* a : actions)
        if (a->data().toInt() == index) a->setChecked(true);
}

void TfrmMain::trayIconClick(QSystemTrayIcon::ActivationReason reason) {
    // A left click opens the menu too (the right click opens it as the context menu).
    if (reason != QSystemTrayIcon::Trigger || BringModalDialogForward()) return;
    trayPopup->popup(QCursor::pos());
}

void TfrmMain::Pomoc1Click() {
    ReportErrors([] { ApplicationHelp().ShowContents(); });
}

void TfrmMain::Informacje1Click() {
    if (BringModalDialogForward()) return;
    ReportErrors([] { TAboutBox::ShowModal(); });
}

void TfrmMain::mmCopyDiskClick() {
    if (BringModalDialogForward()) return;
    // In the Failed start these items are already disabled; this check covers any other path into
    // the slot.
    if (!Params() || !Archiver()) return;
    ReportErrors([this] { TfrmCopyDisk::ShowModal(*Params(), *Archiver()); });
}

void TfrmMain::SkopiujkartySDnadysk1Click() {
    if (BringModalDialogForward()) return;
    if (!Params() || !Archiver()) return;
    ReportErrors([this] {
        // With no VolumeSource in the setup, the system's volumes are used.
        TfrmCopyFromSD::ShowModal(*Params(), *Archiver(), fVolumes ? *fVolumes : SystemVolumes());
    });
}

void TfrmMain::mmArchiveViewerClick() {
    if (BringModalDialogForward()) return;
    if (!Params()) return;
    ReportErrors([this] {
        // The viewer is made once. WA_DeleteOnClose, set after its constructor cleared it, frees
        // it when closed; the QPointer then reads null, so the next click makes a new one.
        if (!fViewer) {
            fViewer = new TfrmArchiveViewer(*Params());
            fViewer->setAttribute(Qt::WA_DeleteOnClose);
        }
        fViewer->show();
        fViewer->raise();
        fViewer->activateWindow();
    });
}

void TfrmMain::mm_OptionsClick() {
    if (BringModalDialogForward()) return;
    if (!Params() || !Archiver()) return;
    ReportErrors([this] {
        // The host hears of a change only when the editor returns true, which means "Ok".
        if (TfrmOptions::ShowEditor(*Params(), fOptionsSources)) fHost->SettingsChanged();
    });
}

void TfrmMain::mm_CloseClick() {
    if (BringModalDialogForward()) return;
    emit closeRequested();
}

void TfrmMain::mm_BaudRateItemClick(QAction* item) {
    // The action's data is the tag 0..4 that BuildMenu stored.
    ReportErrors([this, item] { fHost->SetBaudRate(item->data().toInt()); });
}
