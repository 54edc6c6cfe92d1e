// "Przeglądarka archiwum" driven as a user drives it, over an archive the
// simulator stored: opened from the tray menu, an item selected and checked,
// a search with a date range whose result opens its item, the results saved
// as PDF and the chosen day printed.
#include "../reader/reader_fixture.h"
#include "ArchiveViewer_form.h"
#include "app_fixture.h"
#include "text_files.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The tree item reached by following captions from the top.
QTreeWidgetItem* Find(QTreeWidget* tree, const QStringList& path) {
    // Each caption is looked up among the children of the item found so far, starting with the
    // top-level items. The first item whose column 0 matches is taken. A missing caption returns
    // null, and an empty path returns null too.
    QTreeWidgetItem* at = nullptr;
    for (const QString& caption : path) {
        QTreeWidgetItem* next = nullptr;
        const int count = at ? at->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* c = at ? at->child(i) : tree->topLevelItem(i);
            if (c->text(0) == caption) next = c;
        }
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

// Counts a PDF's pages with the pdfinfo tool, writing its output to a file beside the PDF. Returns
// -1 when the tool fails or prints no "Pages:" line.
int PdfPages(const fs::path& pdf) {
    const fs::path info = pdf.string() + ".info";
    if (std::system(("pdfinfo '" + pdf.string() + "' >'" + info.string() + "' 2>&1").c_str()) != 0) return -1;
    const std::string text = ReadText(info);
    const auto at = text.find("Pages:");
    // Adding 6 skips "Pages:"; stoi skips the spaces before the number.
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + 6));
}

// Tree path of one day, as captions: printer, disk, year, month, day.
const QStringList kDay25 = {"ABC 12345678", "dysk 007", "2012", "02 luty", "25"};

using ArchiveViewer = SimulatedArchive;

TEST_F(ArchiveViewer, OpensFromTheTrayMenuAfterTheSdCardItemOnce) {
    AppFixture fx;
    fx.Store([&](TQor_Params& p) { p.FArchiveDir = Archive().string() + "/"; });
    auto form = fx.MakeForm();
    const auto actions = form->trayPopup->actions();
    // The viewer's menu item must come right after the SD card copy item.
    ASSERT_EQ(actions.indexOf(form->mmArchiveViewer), actions.indexOf(form->SkopiujkartySDnadysk1) + 1);
    form->mmArchiveViewer->trigger();
    // A second trigger must not open a second viewer.
    form->mmArchiveViewer->trigger();
    int viewers = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TfrmArchiveViewer*>(w); v && v->isVisible()) {
            ++viewers;
            EXPECT_EQ(v->windowTitle(), QString::fromUtf8("Przeglądarka archiwum"));
            // The simulated archive holds ten items.
            EXPECT_EQ(v->Model().Items().size(), 10u);
        }
    EXPECT_EQ(viewers, 1);
}

TEST_F(ArchiveViewer, ShowsAnItemWithItsCheckResult) {
    { std::ofstream(Report(2), std::ios::app) << "?"; }
    // Report 2 had a character appended above, so its text no longer matches its key.
    TfrmArchiveViewer viewer(Archive());
    viewer.show();
    QTreeWidgetItem* first = Find(viewer.tvArchive, kDay25 + QStringList{"raport 0001"});
    ASSERT_TRUE(first);
    viewer.tvArchive->setCurrentItem(first);
    EXPECT_TRUE(viewer.mmText->toPlainText().contains("PARAGON FISKALNY"));
    EXPECT_TRUE(viewer.mmText->font().fixedPitch() || viewer.mmText->font().styleHint() == QFont::Monospace);
    EXPECT_EQ(viewer.lbCheck->text(), QString::fromUtf8("zgodny z kluczem"));
    EXPECT_TRUE(viewer.lbCheck->styleSheet().contains("#1a7f1a"));

    viewer.tvArchive->setCurrentItem(Find(viewer.tvArchive, kDay25 + QStringList{"raport 0002"}));
    EXPECT_EQ(viewer.lbCheck->text(), QString::fromUtf8("niezgodny z kluczem"));
    EXPECT_TRUE(viewer.lbCheck->styleSheet().contains("#c01010"));

    // With report 3's .skt file removed, its label starts with the mismatch text and may carry
    // more after it.
    fs::remove(Disk() / "2012" / "02" / "25" / "0003.skt");
    viewer.tvArchive->setCurrentItem(Find(viewer.tvArchive, kDay25 + QStringList{"raport 0003"}));
    EXPECT_TRUE(viewer.lbCheck->text().startsWith(QString::fromUtf8("niezgodny z kluczem")));
    EXPECT_TRUE(viewer.lbCheck->styleSheet().contains("#c01010"));
}

TEST_F(ArchiveViewer, SearchesADateRangeOpensAResultAndSavesAndPrints) {
    TfrmArchiveViewer viewer(Archive());
    viewer.show();
    viewer.edSearch->setText(QStringLiteral("DZIEKUJEMY"));
    viewer.cbFrom->setChecked(true);
    // Only reports from the date in dtFrom onwards are searched.
    viewer.dtFrom->setDate(QDate(2012, 2, 26));
    QSignalSpy finished(&viewer, &TfrmArchiveViewer::searchFinished);
    QTest::mouseClick(viewer.btSearch, Qt::LeftButton);
    // The search signals its end with searchFinished, which is waited for up to 20 s.
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(viewer.lbxResults->count(), 2);
    EXPECT_TRUE(viewer.lbxResults->item(0)->text().startsWith("2012-02-26  raport 0005"));

    QTest::mouseClick(viewer.lbxResults->viewport(), Qt::LeftButton, {},
                      viewer.lbxResults->visualItemRect(viewer.lbxResults->item(1)).center());
    // A click on the second result selects its report in the tree and selects the match in the
    // text. The match is in its accented, mixed-case spelling, although the search was typed in
    // capitals without accents.
    EXPECT_EQ(viewer.tvArchive->currentItem()->text(0), "raport 0006");
    EXPECT_TRUE(viewer.mmText->textCursor().selectedText().contains(QString::fromUtf8("Dziękujemy")));

    // "Zapisz PDF…" after a click in the results: the items found.
    const fs::path pdf = copy_.path() / "wyniki";
    // The chooser is replaced so that no dialog opens. It returns a name without .pdf, and the
    // page count below looks for that name with .pdf added.
    viewer.SetFileChooser([&](QWidget*, const QString&) { return QString::fromStdString(pdf.string()); });
    QTest::mouseClick(viewer.btSavePdf, Qt::LeftButton);
    // One page for each of the two results.
    EXPECT_EQ(PdfPages(pdf.string() + ".pdf"), 2);

    // "Drukuj…" for a day chosen in the tree: its four reports.
    viewer.tvArchive->setCurrentItem(Find(viewer.tvArchive, kDay25));
    const fs::path printed = copy_.path() / "wydruk.pdf";
    // The print setup is replaced so that it prints into a PDF file, and it returns true as an
    // accepted print dialog would.
    viewer.SetPrintSetup([&](QWidget*, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printed.string()));
        return true;
    });
    // The chosen day gives its four reports, and each prints as one page.
    EXPECT_EQ(viewer.ChosenItems().size(), 4u);
    QTest::mouseClick(viewer.btPrint, Qt::LeftButton);
    EXPECT_EQ(PdfPages(printed), 4);
}

} // namespace
