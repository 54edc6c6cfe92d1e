// The copy dialogs as a person uses them: real widgets on Qt's offscreen
// platform over temporary archives and cards played by folders.
#include "ArchMain_form.h"
#include "CopyDisk_form.h"
#include "CopyFromSD.h"
#include "copy_progress.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app_fixture.h"
#include "folder_volumes.h"
#include "platform/volumes.h"
#include "recording_report_stream.h"
#include "settings/TQor_Params_class.h"
#include "temp_settings.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {
// The texts of a combo box's entries, in list order.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Answers every message box that comes up while it lives and keeps its text.
class BoxAnswerer {
  public:
    // Every 10 ms it finds the visible message boxes and keeps their texts in the order met. It
    // answers questions with answer_ and other boxes with OK.
    explicit BoxAnswerer(int answer = QMessageBox::Yes) : answer_(answer) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                texts << box->text();
                box->done(box->icon() == QMessageBox::Question ? answer_ : QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    QStringList texts;

  private:
    int answer_;
    QTimer timer_;
};

class CopyDialogsTest : public ::testing::Test {
  protected:
    // params is built from settings, which is declared earlier and so is constructed first.
    CopyDialogsTest() : params(settings.Env()) {}
    // Puts back the C locale that one test sets to Polish, so the tests after it format numbers as
    // before.
    ~CopyDialogsTest() override { QLocale::setDefault(QLocale::c()); }

    TempSettings settings;
    const TempDir& tmp = settings.Folder();
    TQor_Params params;
    const fs::path archive = settings.ArchiveDir();
    RecordingReportStream reportStream;
    FolderVolumes volumes;
};

TEST_F(CopyDialogsTest, CopyDiskListsPrintersAndDisks) {
    // Only the two printers with upper-case names are listed; the lower-case and dot-prefixed
    // folders must not appear.
    for (const char* folder : {"ABC_12345678.001", "ABC_12345678.002", "XYZ_00000001.005", "abc_12345678.003",
                               ".ABC_12345678.004"})
        fs::create_directories(archive / folder);
    TfrmCopyDisk form(nullptr, params, reportStream);
    EXPECT_EQ(form.windowTitle(), "Kopiuj dysk");
    EXPECT_EQ(form.edDo->placeholderText(), "Wybierz napęd lub inny folder");
    EXPECT_EQ(Items(form.cbxFiscalDevice), QStringList({"ABC 12345678", "XYZ 00000001"}));
    EXPECT_EQ(Items(form.cbxDisc), QStringList({"001", "002"}));
    // The printer's last disk is selected.
    EXPECT_EQ(form.cbxDisc->currentText(), "002");

    // Choosing another printer refills the disk list with that printer's disks, and choosing the
    // first printer again selects its last disk again.
    form.cbxFiscalDevice->setCurrentIndex(1);
    EXPECT_EQ(Items(form.cbxDisc), QStringList({"005"}));
    form.cbxFiscalDevice->setCurrentIndex(0);
    EXPECT_EQ(Items(form.cbxDisc), QStringList({"001", "002"}));
    EXPECT_EQ(form.cbxDisc->currentText(), "002");

    QSignalSpy help(&form, &TfrmCopyDisk::HelpRequested);
    form.BitBtn1->click();
    ASSERT_EQ(help.count(), 1);
    // The help button asks for help context 4.
    EXPECT_EQ(help.front().front().toInt(), 4);
}

TEST_F(CopyDialogsTest, CopyDiskOkCopiesToATypedTargetAndCloses) {
    const fs::path disk = archive / "ABC_12345678.007";
    WriteText(disk / "2012/02/25/0025.txt", "report 25");
    WriteText(disk / "0026.txt", "part file");
    TfrmCopyDisk form(nullptr, params, reportStream);
    form.show();
    // The target is typed rather than chosen, so it lacks the trailing '/' that the chooser adds.
    form.edDo->setText(QString::fromStdString((tmp.path() / "usb").string())); // no trailing '/'
    BoxAnswerer boxes;
    form.Button1->click();

    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    // The report stream is closed before the copy and opened again after it.
    EXPECT_EQ(reportStream.calls, "close;open;");
    const fs::path real = fs::canonical(disk);
    // The disk's real path below its mount point is recreated under the target, so the expected
    // place is built the same way.
    const fs::path place = tmp.path() / "usb" / real.lexically_relative(MountPointOf(real.string()));
    EXPECT_EQ(ReadText(place / "2012/02/25/0025.txt"), "report 25");
    // A file at the top of the disk, outside the dated folders, is neither copied nor removed from
    // the source.
    EXPECT_FALSE(fs::exists(place / "0026.txt"));
    EXPECT_TRUE(fs::exists(disk / "0026.txt"));
}

TEST_F(CopyDialogsTest, CopyDiskChooserCancelAndFailure) {
    fs::create_directories(archive / "ABC_12345678.007/2012");
    {
        TfrmCopyDisk form(nullptr, params, reportStream);
        QString title;
        form.SetFolderChooser([&](QWidget*, const QString& t) {
            title = t;
            return QString::fromStdString((tmp.path() / "usb").string());
        });
        // The button opens the folder chooser with the title checked below, and adds a trailing
        // '/' to the folder chosen.
        form.SpeedButton1->click();
        EXPECT_EQ(title, "Wybierz napęd lub folder");
        EXPECT_EQ(form.edDo->text().toStdString(), (tmp.path() / "usb").string() + "/");
        // An empty answer plays a cancelled chooser and must leave the field unchanged.
        form.SetFolderChooser([](QWidget*, const QString&) { return QString(); });
        form.SpeedButton1->click();
        EXPECT_EQ(form.edDo->text().toStdString(), (tmp.path() / "usb").string() + "/"); // unchanged

        form.show();
        form.Button2->click(); // "Anuluj"
        EXPECT_EQ(form.result(), QDialog::Rejected);
        // Cancel closes without touching the report stream or creating the target.
        EXPECT_EQ(reportStream.calls, "");
        EXPECT_FALSE(fs::exists(tmp.path() / "usb"));
    }
    // An empty target: the error reaches an error box, the report stream
    // is reopened and the dialog closes all the same.
    TfrmCopyDisk form(nullptr, params, reportStream);
    form.show();
    BoxAnswerer boxes;
    form.Button1->click();
    EXPECT_EQ(boxes.texts, QStringList({"Unable to create directory"}));
    EXPECT_EQ(reportStream.calls, "close;open;");
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(CopyDialogsTest, CopyFromSDEvaluatesCards) {
    // With the Polish locale, sizes show with a decimal comma, as in 2000,00.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    auto card = [&](const std::string& name, std::uint64_t total, std::uint64_t used,
                    std::initializer_list<const char*> folders) {
        const fs::path root = tmp.path() / "media" / name;
        fs::create_directories(root);
        for (const char* f : folders)
            fs::create_directories(root / f);
        // A folder plays the card: Plug gets its root, the total size and the free bytes (total
        // minus used).
        volumes.Plug(root.string(), total, total - used);
        return QString::fromStdString(root.string() + "/");
    };
    const QString good = card("CARD", 2'000'000'000, 150'000'000, {"ABC_12345678.007"});
    card("SMALL", 256'000'000, 0, {"ABC_12345678.007"});
    const QString two = card("TWO", 1'000'000'000, 0, {"ABC_12345678.007", "ABC_12345678.008"});
    const QString lower = card("LOWER", 1'000'000'000, 0, {"abc_12345678.007"});

    TfrmCopyFromSD form(nullptr, params, reportStream, volumes);
    EXPECT_EQ(form.windowTitle(), "Kopiowanie zawartości nośnika do folderu archiwizacji");
    // SMALL is left out of the list although it holds a disk folder.
    EXPECT_EQ(Items(form.cbxDrives), QStringList({good, two, lower}));
    // 2 000 000 000 bytes reads as 2000,00 MB: decimal megabytes with two digits.
    EXPECT_EQ(form.lbSize->text(), "Pojemność karty: 2000,00 MB. Zajęte 150,00 MB\nNośnik: ABC_12345678.007");
    EXPECT_NE(form.lbSize->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(form.BitBtn2->isEnabled());

    // TWO and LOWER are listed but offer nothing to copy, so the label is red and the copy button
    // is off.
    for (int index : {1, 2}) {
        form.cbxDrives->setCurrentIndex(index);
        EXPECT_EQ(form.lbSize->text(), "Brak danych do przenoszenia.");
        EXPECT_EQ(form.lbSize->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_FALSE(form.BitBtn2->isEnabled());
    }

    // chopped(1) drops the trailing '/' to give the root the card was plugged under.
    volumes.Unplug(good.chopped(1).toStdString());
    volumes.Unplug(two.chopped(1).toStdString());
    volumes.Unplug(lower.chopped(1).toStdString());
    // After a refresh with no cards, the list is empty and the copy button is off.
    form.BitBtn1->click(); // "Odśwież"
    EXPECT_EQ(form.cbxDrives->count(), 0);
    EXPECT_TRUE(form.lbSize->text().startsWith("Brak nośnika! Proszę włożyć kartę"));
    EXPECT_FALSE(form.BitBtn2->isEnabled());

    QSignalSpy help(&form, &TfrmCopyFromSD::HelpRequested);
    form.BitBtn3->click();
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help.front().front().toInt(), 5);
}

TEST_F(CopyDialogsTest, CopyFromSDReplacesTheArchiveFolderOnlyWhenConfirmed) {
    const fs::path root = tmp.path() / "media/CARD";
    WriteText(root / "ABC_12345678.007/2012/02/25/0025.txt", "from the card");
    WriteText(archive / "ABC_12345678.007/2012/02/25/0024.txt", "only in the archive");
    volumes.Plug(root.string(), 2'000'000'000, 1'000'000'000);
    TfrmCopyFromSD form(nullptr, params, reportStream, volumes);
    form.show();
    ASSERT_TRUE(form.BitBtn2->isEnabled());

    {
        BoxAnswerer no(QMessageBox::No);
        form.BitBtn2->click();
        // Answering No gives two boxes: the question naming the folder, then the failure to clear
        // it.
        ASSERT_EQ(no.texts.size(), 2);
        EXPECT_TRUE(no.texts[0].contains("ABC_12345678.007")) << no.texts[0].toStdString();
        EXPECT_EQ(no.texts[1], "Nieudana próba wyczyścienia folderu.");
    }
    // The stream is closed and reopened even though nothing was copied.
    EXPECT_EQ(reportStream.calls, "close;open;");
    EXPECT_TRUE(fs::exists(archive / "ABC_12345678.007/2012/02/25/0024.txt"));
    // The archive folder is left as it was.
    EXPECT_FALSE(fs::exists(archive / "ABC_12345678.007/2012/02/25/0025.txt"));

    // Answering Yes replaces the folder: the card's file arrives and the file that was only in the
    // archive goes.
    BoxAnswerer yes;
    form.BitBtn2->click();
    EXPECT_EQ(yes.texts.size(), 1); // the question only
    EXPECT_EQ(ReadText(archive / "ABC_12345678.007/2012/02/25/0025.txt"), "from the card");
    EXPECT_FALSE(fs::exists(archive / "ABC_12345678.007/2012/02/25/0024.txt"));
    EXPECT_TRUE(form.isVisible()); // the dialog stays open after a copy
    EXPECT_TRUE(form.BitBtn2->isEnabled());
}

// A card put in or taken out while the dialog is open shows without
// "Odśwież"; the selected card stays selected while it is there.
TEST_F(CopyDialogsTest, CopyFromSDRenewsItsListWhenVolumesComeAndGo) {
    // The printer number ends in the length of the name: "A" gives ABC_12345671.001 and "BB" gives
    // ABC_12345672.001.
    auto card = [&](const std::string& name) {
        const fs::path root = tmp.path() / "media" / name;
        fs::create_directories(root / ("ABC_1234567" + std::to_string(name.size()) + ".001"));
        return root.string();
    };
    const std::string first = card("A"), second = card("BB");
    volumes.Plug(first, 2'000'000'000, 1'000'000'000);
    TfrmCopyFromSD form(nullptr, params, reportStream, volumes);
    form.show();
    EXPECT_EQ(form.cbxDrives->count(), 1);

    volumes.Plug(second, 2'000'000'000, 1'000'000'000);
    // qWaitFor keeps processing events for up to 1 s; the list must grow without any click on
    // "Odśwież".
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.cbxDrives->count() == 2; }, 1000));
    form.cbxDrives->setCurrentIndex(1);
    EXPECT_TRUE(form.lbSize->text().endsWith("ABC_12345672.001"));

    volumes.Unplug(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.cbxDrives->count() == 1; }, 1000));
    // Taking out the other card leaves the second card selected.
    EXPECT_EQ(form.cbxDrives->currentText().toStdString(), second + "/");
    EXPECT_TRUE(form.lbSize->text().endsWith("ABC_12345672.001"));
    EXPECT_TRUE(form.BitBtn2->isEnabled());

    volumes.Unplug(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.cbxDrives->count() == 0; }, 1000));
    EXPECT_TRUE(form.lbSize->text().startsWith("Brak nośnika!"));
    EXPECT_FALSE(form.BitBtn2->isEnabled());
}

// While a copy runs on its worker, the GUI thread keeps handling events (the
// tray icon follows the link), and "Anuluj" stops the copy before its next file.
TEST(CopyProgressDialog, KeepsEventsGoingAndCancels) {
    TCopyProgress progress(nullptr);
    std::atomic<bool> timerFired{false};
    // Fires after 30 ms only if the GUI thread processes events during the copy.
    QTimer::singleShot(30, [&] { timerFired = true; });
    QTimer canceller;
    canceller.setInterval(10);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        // Clicks "Anuluj" only after that timer has fired, while the dialog is showing and the bar
        // has moved.
        if (!timerFired || !progress.Dialog()->isVisible() || progress.Dialog()->value() <= 0) return;
        for (QPushButton* button : progress.Dialog()->findChildren<QPushButton*>())
            if (button->text() == "Anuluj") button->click();
    });
    canceller.start();

    bool sawEvents = false;
    const bool copied = progress.Run([&](UserInterface& ui) {
        CopyProgressInfo p;
        // 10 000 files and bytes, one of each per step of about a millisecond, so the work is
        // still going when the cancel comes.
        p.FilesTotal = 10'000;
        p.BytesTotal = 10'000;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            ++p.FilesDone;
            ++p.BytesDone;
            p.File = "0001.txt";
            // Records whether the GUI thread has already run the timer while this worker was
            // running.
            sawEvents = sawEvents || timerFired;
            if (!ui.CopyProgress(p)) {
                // The cancel may come while this thread waits in the call
                // above; the timer fired before it all the same.
                sawEvents = sawEvents || timerFired;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    });
    // A cancelled copy returns false, and the dialog is hidden again.
    EXPECT_FALSE(copied);
    EXPECT_TRUE(sawEvents);
    EXPECT_FALSE(progress.Dialog()->isVisible());

    // An error of the work reaches the caller on the GUI thread.
    EXPECT_THROW(
        progress.Run([](UserInterface&) -> bool { throw std::runtime_error("Unable to create directory"); }),
        std::runtime_error);
}

// "Zakończ" while a copy runs ends every event loop, and no new one runs
// after that: the copy still finishes, and a question it asks then is
// answered "no" instead of waiting for ever.
TEST(CopyProgressDialog, ProgramEndingWhileACopyRuns) {
    TCopyProgress progress(nullptr);
    std::atomic<bool> exitRequested{false};
    // exit is called first, so the flag is only set once the loops are ending.
    QTimer::singleShot(20, [&] {
        QCoreApplication::exit(0);
        exitRequested = true;
    });
    std::atomic<bool> asked{false};
    const bool copied = progress.Run([&](UserInterface& ui) {
        // The work waits until the program is ending before it asks.
        while (!exitRequested)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        asked = true;
        return ui.Confirm("Czy na pewno?");
    });
    EXPECT_TRUE(asked);
    // The question asked after the end is answered no, so the copy returns false.
    EXPECT_FALSE(copied);
    // The application's event loop starts afresh for the tests that follow.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}
} // namespace

namespace {
// The tray menu's two copy items open the dialogs over the real archiver.
TEST(TrayCopyItems, OpenTheCopyDialogs) {
    AppFixture fx;
    WriteText(fx.ArchiveDir() / "ABC_12345678.007/2012/02/25/0025.txt", "report 25");
    // The real setup, with the folder volumes in place of the system's drives.
    TfrmMainSetup setup = fx.Setup();
    FolderVolumes volumes;
    const fs::path card = fx.home.path() / "media/CARD";
    fs::create_directories(card / "XYZ_00000001.001");
    volumes.Plug(card.string(), 1'000'000'000, 500'000'000);
    setup.Volumes = &volumes;
    TfrmMain form(setup);

    const fs::path target = fx.home.path() / "usb";
    QStringList printers;
    // Registered before the trigger, because the trigger blocks in the modal dialog until the
    // dialog closes.
    OnModal<TfrmCopyDisk>([&](TfrmCopyDisk* d) {
        printers = Items(d->cbxFiscalDevice);
        d->edDo->setText(QString::fromStdString(target.string()));
        d->Button1->click();
    });
    form.mmCopyDisk->trigger();
    // The printer list shows the one printer folder written above.
    EXPECT_EQ(printers, QStringList({"ABC 12345678"}));
    // OK copied to the typed target, which now exists.
    EXPECT_TRUE(fs::exists(target)) << target;

    QStringList drives;
    OnModal<TfrmCopyFromSD>([&](TfrmCopyFromSD* d) {
        drives = Items(d->cbxDrives);
        // The copy dialog stays open after a copy, so the step closes it with reject.
        d->BitBtn2->click();
        d->reject();
    });
    form.SkopiujkartySDnadysk1->trigger();
    EXPECT_EQ(drives, QStringList({QString::fromStdString(card.string() + "/")}));
    // The card's disk folder now exists in the archive.
    EXPECT_TRUE(fs::is_directory(fx.ArchiveDir() / "XYZ_00000001.001"));
}
} // namespace
