#include "ArchMain_form.h"

#include "ArchiveViewer_form.h"
#include "CopyDisk_form.h"
#include "CopyFromSD.h"
#include "help_files.h"
#include "link/link_speeds.h"
#include "platform/priority.h"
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

#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

TfrmMain::TfrmMain(TfrmMainSetup setup, QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("Telvorin"));
    fOptionsSources = setup.OptionsSources;
    fVolumes = setup.Volumes;
    BuildMenu();
    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setObjectName(QStringLiteral("trayIcon"));
    trayIcon->setContextMenu(trayPopup);
    trayIcon->setIcon(TrayStateIcon(0));
    connect(trayIcon, &QSystemTrayIcon::activated, this, &TfrmMain::trayIconClick);
    // The only message the icon shows is the one about the missing port.
    connect(trayIcon, &QSystemTrayIcon::messageClicked, this, &TfrmMain::mm_OptionsClick);
    fTrayMessage =
        setup.TrayMessage ? std::move(setup.TrayMessage) : [this](const QString& title, const QString& text) {
            // The settings picture, not a style's icon that may be missing.
            trayIcon->showMessage(title, text, MenuImage(5), 20000);
        };
    FormCreate(setup);
}

TfrmMain::~TfrmMain() {
    delete fViewer; // it reads through the settings object
    // The archiver first (its port and threads end), then the settings object.
    fArch.reset();
    fArchiveLock.reset();
    fParams.reset();
    delete trayPopup;
}

void TfrmMain::BuildMenu() {
    trayPopup = new QMenu();
    trayPopup->setObjectName(QStringLiteral("trayPopup"));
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
    QAction** speeds[] = {&mm_9600, &mm_19200, &mm_38400, &mm_57600, &mm_115200};
    static_assert(std::size(speeds) == kLinkSpeedCount);
    for (int tag = 0; tag < static_cast<int>(kLinkSpeedCount); ++tag) {
        const std::string caption = std::to_string(BaudRateValue(kLinkSpeeds[tag]));
        QAction* a = item(mm_BaudRate, ("mm_" + caption).c_str(), QString::fromStdString(caption));
        a->setCheckable(true);
        a->setData(tag);
        fSpeedGroup->addAction(a);
        *speeds[tag] = a;
    }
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

TQor_ArhiverOptions TfrmMain::BindEvents(TQor_ArhiverOptions o) {
    // Raised on the port's event thread or the archiver's loop thread: queued to
    // this window's thread, never waited for. The archiver is freed before this
    // object, so `this` outlives every caller.
    o.OnNewState = [this](int aNewState) {
        QMetaObject::invokeMethod(
            this, [this, aNewState] { SetTrayIconIndex(aNewState); }, Qt::QueuedConnection);
    };
    o.OnSpeedMark = [this](int aIndex) {
        QMetaObject::invokeMethod(
            this, [this, aIndex] { SetSpeedMark(aIndex); }, Qt::QueuedConnection);
    };
    o.OnDevChange = [this] { QMetaObject::invokeMethod(this, &TfrmMain::DevChange, Qt::QueuedConnection); };
    o.OnError = [this](const std::string& text) {
        std::cerr << "brantovel: " << text << std::endl;
        const QString message = QString::fromStdString(text);
        QMetaObject::invokeMethod(
            this, [message] { ShowStandardError(message); }, Qt::QueuedConnection);
    };
    return o;
}

void TfrmMain::FormCreate(TfrmMainSetup& setup) {
    // 1. Title and tray hint.
    trayIcon->setToolTip(ApplicationTitle());
    // 2. High priority, where the system allows it (threads started later inherit it).
    RaiseProcessPriority();
    // 8 (early, so that an error below leaves them hidden too).
    est1->setVisible(false);
    est1->setEnabled(false);
    mm_BaudRate->menuAction()->setVisible(false);
    N2->setVisible(false);
    try {
        // 3. The settings object reads the stored settings.
        fParams = std::make_unique<TQor_Params>(setup.Settings);
        // 5, before the archiver: it reopens a part file below the archive folder
        // and opens the port, which it may do only when the folder is there and
        // no other process serves it (the default folder is made on first use).
        if (!fParams->EnsureDefaultArchiveFolder()) {
            ShowStandardError(QStringLiteral("Brak dostępu do folderu archiwizacji."));
            fTerminate = true;
            SetTrayIconIndex(0);
            return;
        }
        try {
            std::string archiveDir;
            {
                std::lock_guard lk(fParams->SettingsLock);
                archiveDir = fParams->FArchiveDir;
            }
            fArchiveLock = TArchiveLock::Take(archiveDir, "brantovel");
        } catch (const EArchiveBusy& e) {
            ShowStandardError(QString::fromUtf8(e.what()));
            fTerminate = true;
            SetTrayIconIndex(0);
            return;
        }
        // 4. The archiver; it opens the configured port when present.
        fArch = std::make_unique<TQor_Arhiver>(*fParams, BindEvents(std::move(setup.Archiver)));
    } catch (const std::exception& e) {
        // The program runs on with the link disabled: nothing may use the
        // missing objects.
        fArch.reset();
        mm_Options->setEnabled(false);
        mmCopyDisk->setEnabled(false);
        SkopiujkartySDnadysk1->setEnabled(false);
        mmArchiveViewer->setEnabled(fParams != nullptr);
        ShowStandardError(QString::fromUtf8(e.what()));
        SetTrayIconIndex(0);
        return;
    }
    // 6 and 7: the events are bound; the icon starts grey.
    SetTrayIconIndex(0);
}

void TfrmMain::ShowTray() {
    trayIcon->show();
    if (fPortHintShown || !fParams || !PortChoiceNeeded(*fParams)) return;
    fPortHintShown = true;
    fTrayMessage(QString::fromUtf8(kNoPortTitle.data(), static_cast<qsizetype>(kNoPortTitle.size())),
                 QString::fromUtf8(kNoPortMessage.data(), static_cast<qsizetype>(kNoPortMessage.size())));
}

bool TfrmMain::BringModalDialogForward() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    if (modal->isMinimized()) modal->showNormal();
    modal->raise();
    modal->activateWindow();
    return true;
}

void TfrmMain::ComeForward() {
    if (BringModalDialogForward()) return;
    trayPopup->popup(QCursor::pos());
    trayPopup->activateWindow();
}

void TfrmMain::SetTrayIconIndex(int index) {
    if (index < 0 || index > 2) return;
    if (index != fTrayIconIndex) trayIcon->setIcon(TrayStateIcon(index));
    fTrayIconIndex = index;
    emit trayIconIndexChanged(index);
}

void TfrmMain::SetSpeedMark(int index) {
    const auto actions = fSpeedGroup->actions();
    for (QAction* a : actions)
        if (a->data().toInt() == index) a->setChecked(true);
}

void TfrmMain::DevChange() {
    if (fArch && !fArch->PortConnected()) SetTrayIconIndex(0);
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
    if (!fParams || !fArch) return;
    ReportErrors([this] { TfrmCopyDisk::ShowModal(*fParams, *fArch); });
}

void TfrmMain::SkopiujkartySDnadysk1Click() {
    if (BringModalDialogForward()) return;
    if (!fParams || !fArch) return;
    ReportErrors(
        [this] { TfrmCopyFromSD::ShowModal(*fParams, *fArch, fVolumes ? *fVolumes : SystemVolumes()); });
}

void TfrmMain::mmArchiveViewerClick() {
    if (BringModalDialogForward()) return;
    if (!fParams) return;
    ReportErrors([this] {
        if (!fViewer) {
            fViewer = new TfrmArchiveViewer(*fParams);
            fViewer->setAttribute(Qt::WA_DeleteOnClose);
        }
        fViewer->show();
        fViewer->raise();
        fViewer->activateWindow();
    });
}

void TfrmMain::mm_OptionsClick() {
    if (BringModalDialogForward()) return;
    if (!fParams || !fArch) return;
    ReportErrors([this] {
        if (!TfrmOptions::ShowEditor(*fParams, fOptionsSources)) return;
        if (!fArch->ReopenPort()) SetTrayIconIndex(0);
    });
}

void TfrmMain::mm_CloseClick() {
    if (BringModalDialogForward()) return;
    emit closeRequested();
}

void TfrmMain::mm_BaudRateItemClick(QAction* item) {
    if (!fArch) return;
    ReportErrors([this, item] { fArch->SetBaudRate(static_cast<std::uint8_t>(item->data().toInt())); });
}
