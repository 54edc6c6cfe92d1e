// The settings dialog, opened from the tray menu and driven through its widgets.
#include "ArchMain_form.h"
#include "ArchOptions_form.h"
#include "app_fixture.h"
#include "settings/autostart_entry.h"
#include "sim_transport.h"
#include "text_files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

namespace {
// A snapshot of the dialog's widgets, taken as soon as the dialog runs modally and before `act`
// changes anything. portSelected tells "no item chosen" (index -1) apart from a chosen item whose
// text happens to be empty.
struct Opened {
    std::string port;
    bool portSelected = false;
    std::string error;
    bool autorunChecked = false;
    bool autorunEnabled = false;
    std::string freeSpace;
};

// Opens the settings from the menu, notes what the dialog shows, lets `act`
// work on it (it ends the dialog).
Opened OpenSettings(TfrmMain& form, const std::function<void(TfrmOptions*)>& act) {
    Opened seen;
    // The callback is armed before mm_OptionsClick, which runs the dialog. The fields are read
    // first, so they record the dialog's opening state, not what `act` leaves behind.
    OnModal<TfrmOptions>([&](TfrmOptions* d) {
        seen.port = d->cbxCom->currentText().toStdString();
        seen.portSelected = d->cbxCom->currentIndex() >= 0;
        seen.error = d->lbError->text().toStdString();
        seen.autorunChecked = d->cbxAutoRun->isChecked();
        seen.autorunEnabled = d->cbxAutoRun->isEnabled();
        seen.freeSpace = d->edFreeSpace->text().toStdString();
        act(d);
    });
    form.mm_OptionsClick();
    return seen;
}

// The button is clicked rather than accept() called, so the dialog's own OK handling runs: reading
// the fields, saving and opening the port.
void ClickOk(TfrmOptions* d) {
    QTest::mouseClick(d->Button1, Qt::LeftButton);
}
} // namespace

// Each case stores a port and a port error, offers "/dev/ttyS0" and "COM3", and checks the
// preselection and the error label. For example, stored "com3" selects "COM3" with no error, while
// a stored "/dev/ttyUSB7" that is not offered selects nothing and shows its stored error.
TEST(OptionsDialog, ShowsTheStoredPortOrWhyThereIsNone) {
    struct Case {
        const char* stored;
        const char* storedError;
        const char* port;
        const char* error;
    } cases[] = {
        {"com3", "", "COM3", ""}, // letter case ignored
        {"", "", "", "Wybierz port do komunikacji z ZALTRO-7E"},
        // What the archiver records after trying a port without a name.
        {"", " nie istnieje.", "", "Wybierz port do komunikacji z ZALTRO-7E"},
        {"/dev/ttyUSB7", "/dev/ttyUSB7 nie istnieje.", "", "/dev/ttyUSB7 nie istnieje."},
    };
    for (const Case& c : cases) {
        AppFixture fx;
        fx.Store([&](TQor_Params& p) { p.fComPort = c.stored; });
        auto form = fx.MakeForm({"/dev/ttyS0", "COM3"});
        {
            // fComError lives in the shared Params, so it is written under SettingsLock, as the
            // other tests here do when touching Params.
            std::lock_guard lock(form->Params()->SettingsLock);
            form->Params()->fComError = c.storedError;
        }
        Opened seen = OpenSettings(*form, [](TfrmOptions* d) { d->reject(); });
        EXPECT_EQ(seen.port, c.port) << c.stored;
        // A non-empty expected port also requires a selected index; an empty one requires index
        // -1.
        EXPECT_EQ(seen.portSelected, *c.port != 0) << c.stored;
        EXPECT_EQ(seen.error, c.error) << c.stored;
    }
}

// Traced cases: empty text stores 10; "0" stores 0; typing "a2b5" keeps only the digits, giving
// 25; "99999999999" is beyond the int32 range (2147483647) and stores 10, as empty text does.
TEST(OptionsDialog, FreeSpaceTakesDigitsOnlyAndEmptyStoresTen) {
    struct Case {
        QString typed;
        std::int32_t stored;
    } cases[] = {{"", 10}, {"0", 0}, {"a2b5", 25}, {"99999999999", 10}};
    for (const Case& c : cases) {
        AppFixture fx;
        auto form = fx.MakeForm();
        OpenSettings(*form, [&](TfrmOptions* d) {
            // The field is cleared first because keyClicks types after whatever text the dialog
            // already shows.
            d->edFreeSpace->clear();
            QTest::keyClicks(d->edFreeSpace, c.typed);
            ClickOk(d);
        });
        // A fresh TQor_Params read from the fixture's store proves the value reached the file, not
        // only memory.
        TQor_Params reread(fx.Settings());
        EXPECT_EQ(reread.FFreeDiskSpace, c.stored) << c.typed.toStdString();
    }
}

// The autostart folder's parent is a plain file, so the folder cannot be created. The checkbox
// must be disabled, and OK must not create anything there.
TEST(OptionsDialog, AutostartBoxIsGreyWithoutTheRightAndOkLeavesTheEntryAlone) {
    AppFixture fx;
    // An autostart folder that cannot be made: its parent is a file.
    std::ofstream(fx.home.path() / "notadir") << "x";
    TfrmMainSetup setup = fx.Setup();
    setup.Settings.AutostartDir = fx.home.path() / "notadir" / "autostart";
    TfrmMain form(std::move(setup));
    Opened seen = OpenSettings(form, [](TfrmOptions* d) {
        EXPECT_FALSE(d->cbxAutoRun->isEnabled());
        ClickOk(d);
    });
    EXPECT_FALSE(seen.autorunEnabled);
    EXPECT_FALSE(std::filesystem::exists(fx.home.path() / "notadir" / "autostart"));
}

// The box opens unticked; the click ticks it, and OK writes the entry, whose text must contain the
// program path under the fixture's bin folder. The second dialog opens ticked; the click unticks
// it, and OK deletes the entry.
TEST(OptionsDialog, AnAdministratorTicksAndUnticksTheAutostartEntry) {
    AppFixture fx;
    auto form = fx.MakeForm();
    const auto entry = fx.home.path() / "autostart" / std::string(kAutostartFileName);
    Opened first = OpenSettings(*form, [](TfrmOptions* d) {
        QTest::mouseClick(d->cbxAutoRun, Qt::LeftButton);
        ClickOk(d);
    });
    EXPECT_TRUE(first.autorunEnabled);
    EXPECT_FALSE(first.autorunChecked);
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_NE(ReadText(entry).find((fx.home.path() / "bin" / "brantovel").string()), std::string::npos);

    Opened second = OpenSettings(*form, [](TfrmOptions* d) {
        QTest::mouseClick(d->cbxAutoRun, Qt::LeftButton);
        ClickOk(d);
    });
    EXPECT_TRUE(second.autorunChecked);
    EXPECT_FALSE(std::filesystem::exists(entry));
}

// Port, free space and autostart are all changed, then Button2 is pressed. The stored file must
// stay byte-for-byte the same, and the in-memory Params must keep the stored values.
TEST(OptionsDialog, AnulujChangesNothing) {
    AppFixture fx;
    fx.Store([](TQor_Params& p) {
        p.fComPort = "COM3";
        p.FFreeDiskSpace = 50;
    });
    const std::string storedBefore = ReadText(fx.Registry());
    auto form = fx.MakeForm({"COM1", "COM3"});
    OpenSettings(*form, [](TfrmOptions* d) {
        d->cbxCom->setCurrentIndex(0);
        d->edFreeSpace->setText("7");
        QTest::mouseClick(d->cbxAutoRun, Qt::LeftButton);
        QTest::mouseClick(d->Button2, Qt::LeftButton);
    });
    EXPECT_EQ(ReadText(fx.Registry()), storedBefore);
    std::lock_guard lock(form->Params()->SettingsLock);
    EXPECT_EQ(form->Params()->fComPort, "COM3");
    EXPECT_EQ(form->Params()->FFreeDiskSpace, 50);
    EXPECT_FALSE(form->Params()->fAutoStart);
}

// The only offered port does not exist. OK must show no message box, but must move the tray icon
// from index 1 to 0, leave the archiver unconnected, and record the exact error text in fComError.
TEST(OptionsDialog, APortThatCannotBeOpenedTurnsTheIconGreyAndIsExplainedNextTime) {
    AppFixture fx;
    auto form = fx.MakeForm({"/dev/ttyS_absent"});
    form->SetTrayIconIndex(1);
    MessageBoxWatcher boxes;
    OpenSettings(*form, [](TfrmOptions* d) {
        d->cbxCom->setCurrentIndex(0);
        ClickOk(d);
    });
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(form->TrayIconIndex(), 0);
    EXPECT_FALSE(form->Archiver()->PortConnected());
    const std::string expected = "/dev/ttyS_absent nie istnieje lub jest używany przez inny program.";
    {
        std::lock_guard lock(form->Params()->SettingsLock);
        EXPECT_EQ(form->Params()->fComError, expected);
        // The port is no longer listed: the dialog shows the error in red.
        form->Params()->fComPort = "/dev/ttyS_gone";
    }
    // fComPort now names a port absent from the offered list, so the reopened dialog selects
    // nothing and shows the stored error instead of the usual prompt.
    Opened next = OpenSettings(*form, [](TfrmOptions* d) { d->reject(); });
    EXPECT_EQ(next.error, expected);
}

// The pseudo-terminal's peer path is the only offered port. After OK, the archiver must be
// connected to it, and a reread of the store must hold that path.
TEST(OptionsDialog, OkSavesAndOpensTheChosenPort) {
    AppFixture fx;
    auto line = SimTransport::OpenPty();
    auto form = fx.MakeForm({line->PeerPath()});
    ASSERT_FALSE(form->Archiver()->PortConnected());
    OpenSettings(*form, [](TfrmOptions* d) {
        d->cbxCom->setCurrentIndex(0);
        ClickOk(d);
    });
    EXPECT_TRUE(form->Archiver()->PortConnected());
    TQor_Params reread(fx.Settings());
    EXPECT_EQ(reread.fComPort, line->PeerPath());
}

// The pty starts connected. Once the store cannot be written, exactly one message box must appear,
// the existing connection must be kept, and the newly chosen port must remain in memory only.
TEST(OptionsDialog, AFailedSaveShowsTheErrorAndLeavesThePortAlone) {
    AppFixture fx;
    auto line = SimTransport::OpenPty();
    fx.Store([&](TQor_Params& p) { p.fComPort = line->PeerPath(); });
    auto form = fx.MakeForm({line->PeerPath(), "/dev/ttyS_other"});
    ASSERT_TRUE(form->Archiver()->PortConnected());
    // The store's file is replaced by a folder: the save cannot write it.
    std::filesystem::remove(fx.Registry());
    // The non-empty "blocked" subfolder keeps the store's path a directory, so it cannot be
    // written as a file.
    std::filesystem::create_directories(fx.Registry() / "blocked");
    MessageBoxWatcher boxes;
    OpenSettings(*form, [](TfrmOptions* d) {
        d->cbxCom->setCurrentIndex(1);
        ClickOk(d);
    });
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(form->Archiver()->PortConnected()) << "the port was not reopened";
    std::lock_guard lock(form->Params()->SettingsLock);
    EXPECT_EQ(form->Params()->fComPort, "/dev/ttyS_other") << "the values stay in memory";
}

// Only the settings page is created, so Pomoc has a file to resolve. The fixture's helpOpened list
// must then hold one URL ending in that page's name.
TEST(OptionsDialog, PomocOpensTheSettingsTopic) {
    AppFixture fx;
    std::filesystem::create_directories(fx.home.path() / "help");
    std::ofstream(fx.home.path() / "help" / THelpFiles::PageName(kHelpSettings)) << "<html></html>";
    auto form = fx.MakeForm();
    OpenSettings(*form, [](TfrmOptions* d) {
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        d->reject();
    });
    ASSERT_EQ(fx.helpOpened.size(), 1u);
    EXPECT_TRUE(fx.helpOpened[0].toLocalFile().endsWith("/ustawienia.html"));
}

// With ListPorts cleared, the dialog draws on this machine's real ports. The stored pty path must
// still appear selected, with no error, be kept by OK, and be opened by the archiver.
TEST(OptionsDialog, AConfiguredVirtualPortIsOfferedAndKeptByOk) {
    AppFixture fx;
    auto line = SimTransport::OpenPty(); // present, but no hardware behind it
    fx.Store([&](TQor_Params& p) { p.fComPort = line->PeerPath(); });
    TfrmMainSetup setup = fx.Setup();
    setup.OptionsSources.ListPorts = nullptr; // the ports of this machine
    TfrmMain form(std::move(setup));
    Opened seen = OpenSettings(form, ClickOk);
    EXPECT_EQ(seen.port, line->PeerPath());
    EXPECT_EQ(seen.error, "");
    TQor_Params reread(fx.Settings());
    EXPECT_EQ(reread.fComPort, line->PeerPath());
    EXPECT_TRUE(form.Archiver()->PortConnected());
}
