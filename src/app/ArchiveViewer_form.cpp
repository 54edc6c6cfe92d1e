/*
 * A window over TArchiveViewerModel with a tree of printers, disks, days and items, the chosen
 * item's text and check result, a text search and printing or PDF export. A search takes a
 * snapshot of the items in the date range and runs SearchItems on a thread. Each match is posted
 * back to this thread and added to the model. A stale search's posts are dropped by comparing the
 * snapshot pointer, and SearchDone joins the thread. fChooseResults decides whether print and PDF
 * use the search results or the tree selection, and it follows whichever the user used last.
 */
#include "ArchiveViewer_form.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace {

// The text is read as UTF-8 with its explicit length, so views without a terminating null work
// too.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The year is narrowed to 16 bits and the month and day to 8; a calendar date fits.
TQor_Date DateOf(const QDate& d) {
    return {static_cast<std::uint16_t>(d.year()), static_cast<std::uint8_t>(d.month()),
            static_cast<std::uint8_t>(d.day())};
}

QFont MonospacedFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// Tree items store the model's item index under this role; grouping nodes store a negative index.
constexpr int kItemRole = Qt::UserRole;

} // namespace

TfrmArchiveViewer::TfrmArchiveViewer(TQor_Params& aParams, QWidget* parent)
    : QWidget(parent), fModel(aParams) {
    Build();
}

TfrmArchiveViewer::TfrmArchiveViewer(const std::filesystem::path& archiveDir, QWidget* parent)
    : QWidget(parent), fModel(archiveDir) {
    Build();
}

// The search thread captures this, so it must be joined before the members are destroyed.
TfrmArchiveViewer::~TfrmArchiveViewer() {
    StopSearch();
}

void TfrmArchiveViewer::Build() {
    setWindowTitle(Q(kArchiveViewerCaption));
    setWindowFlag(Qt::Window);
    // Closing only hides the window by default; an owner may switch deletion on after
    // construction.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(980, 640);

    tvArchive = new QTreeWidget;
    tvArchive->setObjectName(QStringLiteral("tvArchive"));
    tvArchive->setHeaderHidden(true);
    tvArchive->setSelectionMode(QAbstractItemView::ExtendedSelection);

    lbHeading = new QLabel;
    lbHeading->setObjectName(QStringLiteral("lbHeading"));
    lbHeading->setFont(MonospacedFont());
    lbCheck = new QLabel;
    lbCheck->setObjectName(QStringLiteral("lbCheck"));
    QFont bold = lbCheck->font();
    bold.setBold(true);
    lbCheck->setFont(bold);
    mmText = new QPlainTextEdit;
    mmText->setObjectName(QStringLiteral("mmText"));
    mmText->setReadOnly(true);
    mmText->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmText->setFont(MonospacedFont());

    edSearch = new QLineEdit;
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(QStringLiteral("Szukaj w raportach (np. żółty)"));
    edSearch->setClearButtonEnabled(true);
    cbFrom = new QCheckBox(QStringLiteral("od"));
    // The default range runs from a month ago to today. Each date stays disabled until its
    // checkbox is ticked.
    dtFrom = new QDateEdit(QDate::currentDate().addMonths(-1));
    cbTo = new QCheckBox(QStringLiteral("do"));
    dtTo = new QDateEdit(QDate::currentDate());
    for (QDateEdit* d : {dtFrom, dtTo}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setEnabled(false);
    }
    connect(cbFrom, &QCheckBox::toggled, dtFrom, &QWidget::setEnabled);
    connect(cbTo, &QCheckBox::toggled, dtTo, &QWidget::setEnabled);
    btSearch = new QPushButton(QStringLiteral("Szukaj"));
    btSearch->setObjectName(QStringLiteral("btSearch"));
    btSearch->setDefault(true);
    lbxResults = new QListWidget;
    lbxResults->setObjectName(QStringLiteral("lbxResults"));
    lbStatus = new QLabel;
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    btRefresh = new QPushButton(QStringLiteral("Odśwież"));
    btPrint = new QPushButton(QStringLiteral("Drukuj\u2026"));
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btSavePdf = new QPushButton(QStringLiteral("Zapisz PDF\u2026"));
    btSavePdf->setObjectName(QStringLiteral("btSavePdf"));

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(edSearch, 1);
    searchRow->addWidget(cbFrom);
    searchRow->addWidget(dtFrom);
    searchRow->addWidget(cbTo);
    searchRow->addWidget(dtTo);
    searchRow->addWidget(btSearch);

    auto* textPane = new QWidget;
    auto* textLayout = new QVBoxLayout(textPane);
    textLayout->setContentsMargins(0, 0, 0, 0);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(lbHeading, 1);
    headingRow->addWidget(lbCheck);
    textLayout->addLayout(headingRow);
    textLayout->addWidget(mmText, 1);

    auto* upper = new QSplitter(Qt::Horizontal);
    upper->addWidget(tvArchive);
    upper->addWidget(textPane);
    upper->setStretchFactor(1, 3);
    auto* lower = new QWidget;
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(searchRow);
    lowerLayout->addWidget(lbxResults, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(upper);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbStatus, 1);
    buttons->addWidget(btRefresh);
    buttons->addWidget(btPrint);
    buttons->addWidget(btSavePdf);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(tvArchive, &QTreeWidget::itemSelectionChanged, this, &TfrmArchiveViewer::TreeSelectionChanged);
    // Clicking the row that is already current does not change the row, so itemClicked reopens
    // that result.
    connect(lbxResults, &QListWidget::currentRowChanged, this, &TfrmArchiveViewer::ResultActivated);
    connect(lbxResults, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ResultActivated(lbxResults->row(item)); });
    connect(edSearch, &QLineEdit::returnPressed, this, &TfrmArchiveViewer::btSearchClick);
    // Ctrl+F goes to the search field, as in a browser.
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        edSearch->setFocus();
        edSearch->selectAll();
    });
    connect(btSearch, &QPushButton::clicked, this, &TfrmArchiveViewer::btSearchClick);
    connect(btRefresh, &QPushButton::clicked, this, &TfrmArchiveViewer::Refresh);
    connect(btPrint, &QPushButton::clicked, this, &TfrmArchiveViewer::btPrintClick);
    connect(btSavePdf, &QPushButton::clicked, this, &TfrmArchiveViewer::btSavePdfClick);

    // The save-file and print-setup steps are held in members, and the buttons call them only
    // through these.
    fChooseFile = [](QWidget* parent, const QString& title) {
        return QFileDialog::getSaveFileName(parent, title, QString(), QStringLiteral("PDF (*.pdf)"));
    };
    fPrintSetup = [](QWidget* parent, QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    FillTree();
    ShowSelected();
}

// Signals are blocked so that clearing and refilling do not fire TreeSelectionChanged. fLeafOf
// maps each model item index to its tree item and stays null for items that are not in the tree.
void TfrmArchiveViewer::FillTree() {
    const QSignalBlocker block(tvArchive);
    tvArchive->clear();
    fLeafOf.assign(fModel.Items().size(), nullptr);
    // The lambda goes through std::function because a lambda cannot call itself by name.
    std::function<void(const ViewerNode&, QTreeWidgetItem*)> add = [&](const ViewerNode& node,
                                                                       QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvArchive);
        item->setText(0, Q(node.Caption));
        item->setData(0, kItemRole, node.Item);
        if (node.Item >= 0) {
            fLeafOf[static_cast<std::size_t>(node.Item)] = item;
            // Items still in progress are drawn grey.
            if (fModel.Items()[static_cast<std::size_t>(node.Item)].InProgress)
                item->setForeground(0, QBrush(Qt::gray));
        }
        for (const auto& child : node.Children)
            add(child, item);
    };
    for (const auto& printer : fModel.Tree())
        add(printer, nullptr);
    // The printers and disks open; the days wait to be opened.
    for (int i = 0; i < tvArchive->topLevelItemCount(); ++i) {
        QTreeWidgetItem* printer = tvArchive->topLevelItem(i);
        printer->setExpanded(true);
        for (int d = 0; d < printer->childCount(); ++d)
            printer->child(d)->setExpanded(true);
    }
    // The count covers every model item, including ones that have no leaf in the tree.
    lbStatus->setText(QStringLiteral("Pozycji w archiwum: %1").arg(fModel.Items().size()));
}

void TfrmArchiveViewer::Refresh() {
    // The search is stopped first because the model's items and results change below.
    StopSearch();
    try {
        fModel.Refresh();
    } catch (const std::exception& e) {
        // A read error is reported, and the tree is still rebuilt from whatever the model now
        // holds.
        ReportError(QStringLiteral("Nie można odczytać archiwum: %1").arg(Q(e.what())));
    }
    lbxResults->clear();
    FillTree();
    // The model's selection is shown again without firing the tree's selection signal.
    if (fModel.Selected() >= 0) {
        const QSignalBlocker block(tvArchive);
        tvArchive->setCurrentItem(fLeafOf[static_cast<std::size_t>(fModel.Selected())]);
    }
    ShowSelected();
}

void TfrmArchiveViewer::ShowSelected() {
    lbHeading->setText(Q(fModel.Heading()));
    mmText->setPlainText(Q(fModel.Text()));
    lbCheck->setText(Q(fModel.CheckCaption()));
    const bool inProgress = fModel.Check() && fModel.Check()->Result == ItemCheckResult::InProgress;
    // The colours are: no check gives the default, a good check green, in progress dark yellow,
    // and any other result red.
    lbCheck->setStyleSheet(!fModel.Check()      ? QString()
                           : fModel.CheckGood() ? QStringLiteral("color: #1a7f1a;")
                           : inProgress         ? QStringLiteral("color: #7a6a00;")
                                                : QStringLiteral("color: #c01010;"));
    lbCheck->setToolTip(fModel.Check() ? Q(fModel.Check()->Detail) : QString());
}

void TfrmArchiveViewer::TreeSelectionChanged() {
    // Choosing in the tree makes print and PDF take the tree selection. A grouping node (index
    // below 0) leaves the shown text unchanged.
    fChooseResults = false;
    QTreeWidgetItem* current = tvArchive->currentItem();
    const int item = current ? current->data(0, kItemRole).toInt() : -1;
    if (item >= 0) {
        fModel.Select(item);
        ShowSelected();
    }
}

void TfrmArchiveViewer::ResultActivated(int row) {
    // Rows are checked against the model's results, which the list is filled from in the same
    // order.
    if (row < 0 || row >= static_cast<int>(fModel.Results().size())) return;
    fChooseResults = true;
    fModel.OpenResult(row);
    const int item = fModel.Selected();
    if (item >= 0 && fLeafOf[static_cast<std::size_t>(item)]) {
        const QSignalBlocker block(tvArchive);
        tvArchive->setCurrentItem(fLeafOf[static_cast<std::size_t>(item)]);
        tvArchive->scrollToItem(fLeafOf[static_cast<std::size_t>(item)]);
    }
    ShowSelected();
    // Go to the matching line.
    const unsigned line = fModel.Results()[static_cast<std::size_t>(row)].Line;
    QTextCursor cursor(mmText->document()->findBlockByNumber(static_cast<int>(line) - 1));
    cursor.select(QTextCursor::LineUnderCursor);
    mmText->setTextCursor(cursor);
    mmText->centerCursor();
}

void TfrmArchiveViewer::btSearchClick() {
    // During a search the button reads "Przerwij": a click only raises the cancel flag, which the
    // thread checks.
    if (Searching()) {
        fCancel = true;
        return;
    }
    fModel.SearchText = edSearch->text().toStdString();
    fModel.SearchFrom.reset();
    fModel.SearchTo.reset();
    if (cbFrom->isChecked()) fModel.SearchFrom = DateOf(dtFrom->date());
    if (cbTo->isChecked()) fModel.SearchTo = DateOf(dtTo->date());
    fModel.ClearResults();
    lbxResults->clear();
    // With an empty phrase the old results are cleared and no search starts.
    if (fModel.SearchText.empty()) return;
    fChooseResults = true;
    // The snapshot is shared by the thread and its posted callbacks, and its address identifies
    // this search.
    fSearched = std::make_shared<const std::vector<ArchiveItem>>(fModel.SearchItemsInRange());
    fCancel = false;
    btSearch->setText(QStringLiteral("Przerwij"));
    lbStatus->setText(QStringLiteral("Szukanie\u2026"));
    auto searched = fSearched;
    const std::string phrase = fModel.SearchText;
    // The thread uses the snapshot and a copy of the phrase, not the model. The model is touched
    // only in the posted callbacks on this thread.
    fSearch = std::thread([this, searched, phrase] {
        const SearchSummary summary = SearchItems(
            *searched, phrase,
            [this, searched](const SearchMatch& match) {
                QMetaObject::invokeMethod(
                    this,
                    [this, searched, match] {
                        if (searched != fSearched) return; // a result of an earlier search
                        const ViewerSearchResult& result = fModel.AddResult(*searched, match);
                        lbxResults->addItem(Q(result.Caption));
                    },
                    Qt::QueuedConnection);
                return true;
            },
            &fCancel);
        // Posted after every match, so it is handled after all of this search's results.
        QMetaObject::invokeMethod(
            this, [this, summary] { SearchDone(summary); }, Qt::QueuedConnection);
    });
}

void TfrmArchiveViewer::SearchDone(const SearchSummary& summary) {
    // The thread's body has ended by the time this runs, so the join returns promptly.
    if (fSearch.joinable()) fSearch.join();
    btSearch->setText(QStringLiteral("Szukaj"));
    QString status = summary.Cancelled ? QStringLiteral("Przerwano. ") : QString();
    status += QStringLiteral("Znaleziono wierszy: %1 (przeszukano raportów: %2)")
                  .arg(fModel.Results().size())
                  .arg(summary.ItemsSearched);
    if (summary.ItemsUnreadable != 0)
        status += QStringLiteral(", nie można odczytać: %1").arg(summary.ItemsUnreadable);
    lbStatus->setText(status);
    emit searchFinished();
}

void TfrmArchiveViewer::StopSearch() {
    if (!fSearch.joinable()) return;
    fCancel = true;
    fSearch.join();
    // A later posted result then fails the pointer check in the match callback.
    fSearched.reset(); // its queued results are dropped
    btSearch->setText(QStringLiteral("Szukaj"));
}

// In result mode the model's result items are used. Otherwise each selected tree item is mapped to
// its model node by its index path from the top, for example [0,1,2] for the third day of printer
// 0's second disk. Every leaf below each node is collected. Duplicates, such as a day and one of
// its items both selected, are kept only once in first-seen order, and DiskKey items are left out.
std::vector<int> TfrmArchiveViewer::ChosenItems() const {
    if (fChooseResults) return fModel.ResultItems();
    std::vector<int> items;
    for (QTreeWidgetItem* selected : tvArchive->selectedItems()) {
        // The model's node below this tree item: walk the same path.
        std::vector<int> path;
        for (QTreeWidgetItem* at = selected; at; at = at->parent())
            path.insert(path.begin(),
                        at->parent() ? at->parent()->indexOfChild(at) : tvArchive->indexOfTopLevelItem(at));
        const ViewerNode* node = &fModel.Tree()[static_cast<std::size_t>(path[0])];
        for (std::size_t i = 1; i < path.size(); ++i)
            node = &node->Children[static_cast<std::size_t>(path[i])];
        TArchiveViewerModel::CollectItems(*node, items);
    }
    std::set<int> seen;
    std::vector<int> unique;
    for (const int i : items)
        if (seen.insert(i).second &&
            fModel.Items()[static_cast<std::size_t>(i)].Kind != ArchiveItemKind::DiskKey)
            unique.push_back(i);
    return unique;
}

void TfrmArchiveViewer::PrintItems(QPrinter& printer, const std::vector<ArchiveItem>& items) {
    QPainter painter;
    // Failing to start the printer aborts the whole job; btPrintClick reports the message.
    if (!painter.begin(&printer)) throw std::runtime_error("Nie można rozpocząć drukowania.");
    QFont mono = MonospacedFont();
    mono.setPointSize(9);
    QFont bold = mono;
    bold.setBold(true);
    // The printable rectangle is moved to the origin, because the painter's coordinates start at
    // the printable area's top-left corner.
    const QRectF page =
        printer.pageLayout()
            .paintRectPixels(printer.resolution())
            .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    bool firstPage = true;
    for (const auto& item : items) {
        if (item.Kind == ArchiveItemKind::DiskKey) continue;
        // Every item starts on a new page except the first.
        if (!firstPage) printer.newPage();
        firstPage = false;
        const ItemCheck check = CheckItem(item);
        std::string text;
        try {
            // An unreadable item prints a note in its place instead of ending the whole job.
            text = ReadItemText(item);
        } catch (const std::exception& e) {
            text = std::string("(nie można odczytać: ") + e.what() + ")";
        }
        double y = 0;
        const auto line = [&](const QString& s, const QFont& font) {
            painter.setFont(font);
            const double height = QFontMetricsF(font, &printer).lineSpacing();
            // When the next line would pass the page's bottom, a new page starts at y = 0. This
            // may split one item over several pages.
            if (y + height > page.height()) {
                printer.newPage();
                y = 0;
            }
            painter.drawText(QPointF(0, y + QFontMetricsF(font, &printer).ascent()), s);
            y += height;
        };
        line(Q(ItemHeading(item)), bold);
        line(QStringLiteral("Kontrola: ") + Q(CheckResultText(check.Result)), bold);
        line(QString(60, QLatin1Char('-')), mono);
        // Text is split on newlines and any carriage return is removed, so CRLF text prints
        // without stray marks.
        for (const QString& l : Q(text).split(QLatin1Char('\n')))
            line(QString(l).remove(QLatin1Char('\r')), mono);
    }
    painter.end();
}

void TfrmArchiveViewer::btPrintClick() {
    const auto items = ChosenItems();
    if (items.empty()) {
        ReportError(QStringLiteral("Zaznacz raporty w drzewie albo wyszukaj je."));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Cancelling the print dialog ends the action without printing.
    if (!fPrintSetup(this, printer)) return;
    try {
        PrintItems(printer, fModel.ItemsAt(items));
    } catch (const std::exception& e) {
        ReportError(Q(e.what()));
    }
}

void TfrmArchiveViewer::btSavePdfClick() {
    const auto items = ChosenItems();
    if (items.empty()) {
        ReportError(QStringLiteral("Zaznacz raporty w drzewie albo wyszukaj je."));
        return;
    }
    QString file = fChooseFile(this, QStringLiteral("Zapisz PDF"));
    if (file.isEmpty()) return;
    // A name like "raport" becomes "raport.pdf"; "A.PDF" stays as it is, since the test ignores
    // case.
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
    try {
        const ExportSummary saved = fModel.SavePdf(items, file.toStdString());
        lbStatus->setText(QStringLiteral("Zapisano %1 (pozycji: %2, stron: %3)")
                              .arg(file)
                              .arg(saved.Items)
                              .arg(saved.Pages));
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Nie można zapisać pliku PDF: %1").arg(Q(e.what())));
    }
}

void TfrmArchiveViewer::ReportError(const QString& text) {
    QMessageBox::warning(this, Q(kArchiveViewerCaption), text);
}
