// The tray window's menu and icon, driven as a user drives them.
#include "ArchMain_form.h"
#include "app_fixture.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(TrayMenu, ShowsItsItemsInOrderAndNeverTheHiddenOnes) {
    AppFixture fx;
    auto form = fx.MakeForm();
    QStringList shown;
    for (QAction* a : form->trayPopup->actions()) {
        if (!a->isVisible()) continue;
        shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    EXPECT_EQ(shown, QStringList({"Pomoc", "Informacje", "-", QString::fromUtf8("Skopiuj dysk do\u2026"),
                                  QString::fromUtf8("Skopiuj kartę SD na dysk..."), "Ustawienia", "-",
                                  QString::fromUtf8("Zakończ")}));
    EXPECT_FALSE(form->est1->isEnabled());
    EXPECT_EQ(form->TrayIconIndex(), 0);

    // The real popup, walked with the keyboard: the hidden items are never reached.
    form->trayPopup->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->trayPopup));
    QStringList reached;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(form->trayPopup, Qt::Key_Down);
        if (QAction* a = form->trayPopup->activeAction()) reached << a->text();
    }
    form->trayPopup->close();
    EXPECT_FALSE(reached.contains(QString::fromUtf8("Prędkość transmisji")));
    EXPECT_FALSE(reached.contains("Test"));
    EXPECT_TRUE(reached.contains(QString::fromUtf8("Zakończ")));
}
