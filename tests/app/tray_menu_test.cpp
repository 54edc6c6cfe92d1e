// The tray window's menu and icon, driven as a user drives them.
#include "ArchMain_form.h"
#include "ArchOptions_form.h"
#include "CopyDisk_form.h"
#include "app_fixture.h"
#include "sdabout.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

// Tests the tray window as a user meets it: each test builds its own AppFixture and TfrmMain, then
// drives the menu actions, the tray icon signals and the modal dialogs they open. Dialogs are
// answered through OnModal handlers that are registered before the action that opens them, because
// that action does not return until the dialog closes. Startup failures are checked with a
// MessageBoxWatcher made before the form, since their messages appear during construction. Other
// fixture hooks, such as helpOpened and the TrayMessage setup, catch what would otherwise reach
// the desktop.
TEST(TrayMenu, ShowsItsItemsInOrderAndNeverTheHiddenOnes) {
    AppFixture fx;
    auto form = fx.MakeForm();
    QStringList shown;
    // Invisible actions are skipped and separators become "-", so the expected list checks both
    // which items appear and where the separators sit.
    for (QAction* a : form->trayPopup->actions()) {
        if (!a->isVisible()) continue;
        shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    EXPECT_EQ(shown, QStringList({"Pomoc", "Informacje", "-", QString::fromUtf8("Skopiuj dysk do\u2026"),
                                  QString::fromUtf8("Skopiuj kartę SD na dysk..."),
                                  QString::fromUtf8("Przeglądarka archiwum"), "Ustawienia", "-",
                                  QString::fromUtf8("Zakończ")}));
    EXPECT_FALSE(form->est1->isEnabled());
    EXPECT_EQ(form->TrayIconIndex(), 0);
    EXPECT_EQ(form->trayIcon->toolTip(),
              QString::fromUtf8("Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU ver.") +
                  GetVersionText());

    // The real popup, walked with the keyboard: the hidden items are never reached.
    form->trayPopup->popup(QPoint(10, 10));
    // Key clicks sent before the popup is exposed could be lost, so the walk waits for it first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->trayPopup));
    QStringList reached;
    // The visible menu has nine entries, two of them separators that keyboard navigation skips, so
    // seven items can be reached; eight presses pass each of them at least once.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(form->trayPopup, Qt::Key_Down);
        if (QAction* a = form->trayPopup->activeAction()) reached << a->text();
    }
    form->trayPopup->close();
    // These texts could only appear if navigation stopped on actions that are hidden.
    EXPECT_FALSE(reached.contains(QString::fromUtf8("Prędkość transmisji")));
    EXPECT_FALSE(reached.contains("Test"));
    EXPECT_TRUE(reached.contains(QString::fromUtf8("Zakończ")));
}

TEST(TrayMenu, LeftAndRightClickBothOfferTheMenu) {
    AppFixture fx;
    auto form = fx.MakeForm();
    // Emitting the signal directly stands in for a left click, so no real tray host is needed.
    emit form->trayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form->trayPopup));
    form->trayPopup->close();
    // The right click shows the context menu, which is the same menu.
    EXPECT_EQ(form->trayIcon->contextMenu(), form->trayPopup);
}

TEST(TrayMenu, InformacjeShowsAFreshAboutBoxEachTime) {
    AppFixture fx;
    auto form = fx.MakeForm();
    for (int round = 0; round < 2; ++round) {
        // The QPointer turns null once the box is deleted, which is how the test sees whether the
        // box freed itself.
        QPointer<TAboutBox> shown;
        OnModal<TAboutBox>([&](TAboutBox* box) {
            shown = box;
            EXPECT_EQ(box->Version->text(), GetVersionText());
            EXPECT_TRUE(box->Version->font().bold());
            EXPECT_EQ(box->windowTitle(), "Informacje");
            EXPECT_TRUE(box->Comments->text().contains(kWebAddress));
            QTest::mouseClick(box->OKButton, Qt::LeftButton);
        });
        form->Informacje1->trigger();
        // A deleteLater request takes effect only when posted DeferredDelete events are
        // dispatched, so they are sent here before the pointer is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull()) << "the closed box frees itself";
    }
    // After both rounds no about box may remain among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TAboutBox*>(w), nullptr);
}

TEST(TrayMenu, PomocOpensTheContentsOnlyWhenTheHelpIsThere) {
    AppFixture fx;
    auto form = fx.MakeForm();
    // The help folder does not exist yet, so this trigger must open nothing.
    form->Pomoc1->trigger();
    EXPECT_TRUE(fx.helpOpened.empty());

    // Once index.html exists under the fixture's home, exactly one URL, ending in
    // /help/index.html, must be opened.
    std::filesystem::create_directories(fx.home.path() / "help");
    std::ofstream(fx.home.path() / "help" / "index.html") << "<html></html>";
    form->Pomoc1->trigger();
    ASSERT_EQ(fx.helpOpened.size(), 1u);
    EXPECT_TRUE(fx.helpOpened[0].toLocalFile().endsWith("/help/index.html"));
}

TEST(TrayMenu, ZakonczAsksTheProgramToEnd) {
    AppFixture fx;
    auto form = fx.MakeForm();
    QSignalSpy close(form.get(), &TfrmMain::closeRequested);
    form->mm_Close->trigger();
    EXPECT_EQ(close.count(), 1);
}

TEST(TrayMenu, MissingArchiveFolderShowsOneErrorAndNoIcon) {
    AppFixture fx;
    // The archive folder points at a subfolder that is never created.
    fx.Store([&](TQor_Params& p) { p.FArchiveDir = (fx.home.path() / "gone").string() + "/"; });
    MessageBoxWatcher boxes;
    auto form = fx.MakeForm();
    EXPECT_TRUE(form->TerminateRequested());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Brak dostępu do folderu archiwizacji."});
    EXPECT_FALSE(form->trayIcon->isVisible());
}

TEST(TrayMenu, AnErrorWhileStartingLeavesTheProgramRunningWithoutTheLink) {
    AppFixture fx;
    // A number where the archive folder's text belongs: reading the settings fails.
    std::ofstream(fx.Registry()) << "Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Directories]\n"
                                    "\"Archives\"=dword:00000001\n";
    MessageBoxWatcher boxes;
    auto form = fx.MakeForm();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("Archives"), std::string::npos) << boxes.texts[0];
    EXPECT_FALSE(form->TerminateRequested());
    // With reading the settings failed, Params and Archiver stay null; only the actions that need
    // neither remain enabled.
    EXPECT_EQ(form->Params(), nullptr);
    EXPECT_EQ(form->Archiver(), nullptr);
    for (QAction* a : {form->mm_Options, form->mmCopyDisk, form->SkopiujkartySDnadysk1})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QAction* a : {form->Pomoc1, form->Informacje1, form->mm_Close})
        EXPECT_TRUE(a->isEnabled());
    // Options needs Params, which is null here, so triggering it must be harmless.
    form->mm_Options->trigger(); // nothing happens, nothing crashes
}

TEST(AboutBox, VersionTextIsFourNumbersWithoutLeadingZeros) {
    struct Case {
        std::array<std::uint16_t, 4> parts;
        const char* text;
    } cases[] = {
        {{1, 3, 2, 0}, "1.3.2.0"}, {{10, 0, 15, 204}, "10.0.15.204"}, {{65535, 0, 0, 1}, "65535.0.0.1"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatVersionText(c.parts).toStdString(), c.text);
    // The real version is checked only for its shape, four dot-separated numbers.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(GetVersionText()).hasMatch());
}

// A second start (ComeForward) or a click on the icon while a dialog runs
// brings that dialog forward; no menu offers a second one beside it.
TEST(TrayMenu, NoMenuWhileAModalDialogIsUp) {
    AppFixture fx;
    auto form = fx.MakeForm();
    int dialogsSeen = 0;
    bool menuShown = true;
    // While the copy dialog is modal, ComeForward and a tray click must not show the menu; the 50
    // ms wait gives a popup time to appear if one were shown.
    OnModal<TfrmCopyDisk>([&](TfrmCopyDisk* d) {
        form->ComeForward();
        emit form->trayIcon->activated(QSystemTrayIcon::Trigger);
        QTest::qWait(50);
        menuShown = form->trayPopup->isVisible();
        // Items reached anyway (a tray host drawing the menu itself) open nothing.
        for (QAction* a :
             {form->mmCopyDisk, form->SkopiujkartySDnadysk1, form->mm_Options, form->Informacje1})
            a->trigger();
        // The spy is made inside the handler, so it counts only close requests made while the
        // dialog is up.
        QSignalSpy close(form.get(), &TfrmMain::closeRequested);
        form->mm_Close->trigger();
        EXPECT_EQ(close.count(), 0);
        // Exactly one visible dialog means none of the items triggered above opened another one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QDialog*>(w)) ++dialogsSeen;
        EXPECT_EQ(QApplication::activeModalWidget(), d);
        d->reject();
    });
    // The call blocks until the handler rejects the dialog, so the checks below see the values it
    // recorded.
    form->mmCopyDiskClick();
    EXPECT_FALSE(menuShown);
    EXPECT_EQ(dialogsSeen, 1);

    // Without a dialog, the menu comes as before.
    form->ComeForward();
    // Once the dialog is gone, the same ComeForward call shows the menu again.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form->trayPopup));
    form->trayPopup->close();
}

TEST(TrayMenu, AFirstStartWithoutAPortSaysOnceWhereToChooseIt) {
    struct Case {
        const char* port;
        int messages;
    } cases[] = {{"", 1}, {"/dev/ttyS0", 0}};
    for (const Case& c : cases) {
        AppFixture fx;
        fx.Store([&](TQor_Params& p) { p.fComPort = c.port; });
        TfrmMainSetup setup = fx.Setup({"/dev/ttyS0"});
        QStringList messages;
        // The balloon message is replaced by a collector that records each message as
        // "title|text".
        setup.TrayMessage = [&](const QString& title, const QString& text) {
            messages << title + "|" + text;
        };
        TfrmMain form(setup);
        form.ShowTray();
        form.ShowTray();
        ASSERT_EQ(messages.size(), c.messages) << c.port;
        if (!c.messages) continue;
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8("„Ustawienia”"))) << messages[0].toStdString();

        // A click on the message opens the settings, which ask for a port.
        QString hint;
        OnModal<TfrmOptions>([&](TfrmOptions* d) {
            hint = d->lbError->text();
            d->reject();
        });
        // The click is emitted directly; the OnModal handler reads the options dialog's error
        // label before rejecting the dialog.
        emit form.trayIcon->messageClicked();
        EXPECT_EQ(hint, "Wybierz port do komunikacji z ZALTRO-7E");
    }
}
