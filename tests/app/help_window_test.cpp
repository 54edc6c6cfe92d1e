// The help window over the help pages that ship beside the program.
#include "ArchMain_form.h"
#include "ArchOptions_form.h"
#include "app_fixture.h"
#include "help_window.h"

#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace {
// The shipped pages, shown in the program's own help window.
struct HelpWindowTest : ::testing::Test {
    HelpWindowTest() { ApplicationHelp().SetFolders({std::filesystem::path(BRANTOVEL_BINARY_DIR) / "help"}); }
    ~HelpWindowTest() override {
        if (THelpWindow* w = THelpWindow::Current()) w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ApplicationHelp() = THelpFiles();
    }
    static QString Page() { return THelpWindow::Current()->browser->source().fileName(); }
};
} // namespace

TEST_F(HelpWindowTest, OpensAtEachContextFollowsLinksAndComesBackForward) {
    ASSERT_TRUE(ApplicationHelp().Show(kHelpSettings));
    THelpWindow* window = THelpWindow::Current();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(Page(), "ustawienia.html");
    EXPECT_TRUE(window->windowTitle().startsWith("Pomoc")) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->browser->toPlainText().contains("Wybierz port do komunikacji z ZALTRO-7E"));

    // The page's first link (to the contents), followed with the keyboard.
    window->activateWindow();
    window->browser->setFocus();
    QTest::keyClick(window->browser, Qt::Key_Tab);
    QTest::keyClick(window->browser, Qt::Key_Return);
    EXPECT_EQ(Page(), "index.html");
    EXPECT_TRUE(window->browser->toPlainText().contains("Spis treści"));
    EXPECT_TRUE(window->btnBack->isEnabled());
    QTest::mouseClick(window->btnBack, Qt::LeftButton);
    EXPECT_EQ(Page(), "ustawienia.html");
    EXPECT_TRUE(window->btnForward->isEnabled());
    QTest::mouseClick(window->btnContents, Qt::LeftButton);
    EXPECT_EQ(Page(), "index.html");

    // Asked again while open: the same window, at the new page, in front.
    window->showMinimized();
    ASSERT_TRUE(ApplicationHelp().Show(kHelpCopyDisk));
    EXPECT_EQ(THelpWindow::Current(), window);
    EXPECT_EQ(Page(), "kopiowanie-dysku.html");
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(ApplicationHelp().Show(kHelpCopySd));
    EXPECT_EQ(Page(), "karta-sd.html");
    ASSERT_TRUE(ApplicationHelp().ShowContents());
    EXPECT_EQ(Page(), "index.html");

    // Esc closes it; the next request makes a new one.
    QTest::keyClick(window->browser, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(THelpWindow::Current(), nullptr);
    ASSERT_TRUE(ApplicationHelp().Show(kHelpSettings));
    EXPECT_EQ(Page(), "ustawienia.html");
}

TEST_F(HelpWindowTest, NothingOpensWhereThePagesAreMissing) {
    TempDir empty;
    ApplicationHelp().SetFolders({empty.path()});
    EXPECT_FALSE(ApplicationHelp().Show(kHelpSettings));
    EXPECT_FALSE(ApplicationHelp().ShowContents());
    EXPECT_EQ(THelpWindow::Current(), nullptr);
}

// "Pomoc" in a modal dialog opens help that can be used while the dialog runs.
TEST_F(HelpWindowTest, OpensFromAModalDialogAndCanBeUsedBesideIt) {
    AppFixture fx;
    ApplicationHelp().SetFolders({std::filesystem::path(BRANTOVEL_BINARY_DIR) / "help"});
    ApplicationHelp().SetOpener(&THelpWindow::Open);
    auto form = fx.MakeForm({"/dev/ttyS0"});
    QString opened, afterClick;
    OnModal<TfrmOptions>([&](TfrmOptions* d) {
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        THelpWindow* help = THelpWindow::Current();
        if (help && QTest::qWaitForWindowExposed(help)) {
            opened = Page();
            // Through the window system, where a modal dialog blocks other windows.
            QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {},
                              help->btnContents->mapTo(help, help->btnContents->rect().center()));
            afterClick = Page();
        }
        d->reject();
    });
    form->mm_OptionsClick();
    EXPECT_EQ(opened, "ustawienia.html");
    EXPECT_EQ(afterClick, "index.html") << "the help window is blocked by the dialog";
    ASSERT_NE(THelpWindow::Current(), nullptr);
    EXPECT_TRUE(THelpWindow::Current()->isVisible()) << "the help stays open after the dialog";
}
