// Every picture on a button or menu item comes from the program's own art: a
// style or icon theme may lack one and show a "missing image" sign instead.
#include "ArchMain_form.h"
#include "ArchOptions_form.h"
#include "CopyDisk_form.h"
#include "CopyFromSD.h"
#include "app_fixture.h"
#include "folder_volumes.h"
#include "help_window.h"
#include "qt_user_interface.h"
#include "recording_report_stream.h"
#include "sdabout.h"
#include "tray_art.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

namespace {
// Every picture of the program's art, as drawn at `size` pixels.
QList<QImage> ProgramArt(int size) {
    QList<QImage> art;
    for (int i = 0; i <= 5; ++i)
        art << MenuImage(i).pixmap(size).toImage();
    for (TButtonArt b : {TButtonArt::Refresh, TButtonArt::Back, TButtonArt::Forward, TButtonArt::Contents})
        art << ButtonImage(b).pixmap(size).toImage();
    return art;
}

// The icon is drawn at both sizes, and from the program's own art (a style's
// picture may be missing where the program runs, even when present here).
void ExpectOwnArt(const QIcon& icon, const QString& where) {
    ASSERT_FALSE(icon.isNull()) << where.toStdString();
    for (int size : {16, 32}) {
        const QPixmap pixmap = icon.pixmap(size);
        EXPECT_EQ(pixmap.size(), QSize(size, size)) << where.toStdString();
        EXPECT_TRUE(ProgramArt(size).contains(pixmap.toImage())) << where.toStdString() << " at " << size;
    }
}

// Every button of `dialog` that shows a picture, and every one of `withPicture`.
void ExpectButtonArt(QWidget& dialog, const QStringList& withPicture) {
    QStringList seen;
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
        if (b->icon().isNull()) continue;
        seen << b->objectName();
        ExpectOwnArt(b->icon(), dialog.objectName() + "." + b->objectName());
    }
    for (const QString& name : withPicture)
        EXPECT_TRUE(seen.contains(name)) << dialog.objectName().toStdString() << "." << name.toStdString();
}
} // namespace

TEST(DialogIcons, EveryButtonAndMenuPictureIsTheProgramsOwnAt16And32Pixels) {
    AppFixture fx;
    auto form = fx.MakeForm();
    for (QAction* a : form->trayPopup->actions()) {
        if (!a->isVisible() || a->isSeparator()) continue;
        ExpectOwnArt(a->icon(), "menu " + a->text());
    }

    TQor_Params& params = *form->Params();
    RecordingReportStream reportStream;
    FolderVolumes volumes;
    TOptionsSources sources;
    sources.ListPorts = [] { return std::vector<std::string>{"/dev/ttyS0"}; };
    TfrmOptions options(params, sources);
    ExpectButtonArt(options, {"BitBtn1"});
    TfrmCopyDisk copyDisk(nullptr, params, reportStream);
    ExpectButtonArt(copyDisk, {"BitBtn1"});
    TfrmCopyFromSD copySd(nullptr, params, reportStream, volumes);
    ExpectButtonArt(copySd, {"BitBtn1", "BitBtn2", "BitBtn3"});
    TAboutBox about;
    ExpectButtonArt(about, {});
    EXPECT_FALSE(about.ProgramIcon->pixmap().isNull());

    std::filesystem::create_directories(fx.home.path() / "help");
    std::ofstream(fx.home.path() / "help" / "index.html") << "<html></html>";
    ASSERT_TRUE(THelpWindow::Open(
        QUrl::fromLocalFile(QString::fromStdString((fx.home.path() / "help/index.html").string()))));
    ExpectButtonArt(*THelpWindow::Current(), {"btnContents", "btnBack", "btnForward"});
    THelpWindow::Current()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The error box's sign is drawn too (Qt's own pictures, not the theme's).
    MessageBoxWatcher boxes;
    QPixmap sign;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            sign = box->iconPixmap();
    });
    ShowStandardError(QStringLiteral("błąd"));
    EXPECT_FALSE(sign.isNull());
}
