#pragma once
// "Przeglądarka archiwum": finds, shows, checks, prints and saves what the
// archive holds. A thin view over TArchiveViewerModel: the tree printer ->
// disk -> year -> month -> day -> item, the item's text in a monospaced view
// with its check result beside it (green "zgodny z kluczem", red "niezgodny z
// kluczem"), a search with a date range whose results open their item, and
// "Drukuj…" / "Zapisz PDF…" for the items chosen in the tree or, after a
// click in the results, for the items found. It never writes to the archive.
//
// The search runs on a thread of its own and hands each result over as it
// is found; "Przerwij" stops it.
#include "tools/ArchiveViewer_model.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmArchiveViewer : public QWidget {
    Q_OBJECT
  public:
    // Over the archive of the settings (read again with "Odśwież").
    explicit TfrmArchiveViewer(TQor_Params& aParams, QWidget* parent = nullptr);
    // Over a given archive folder.
    explicit TfrmArchiveViewer(const std::filesystem::path& archiveDir, QWidget* parent = nullptr);
    ~TfrmArchiveViewer() override;

    // Where "Zapisz PDF…" saves: a file chosen by the user (empty: cancelled).
    using FileChooser = std::function<QString(QWidget* parent, const QString& title)>;
    void SetFileChooser(FileChooser chooser) { fChooseFile = std::move(chooser); }
    // How "Drukuj…" asks for the printer: by default a QPrintDialog; false: cancelled.
    using PrintSetup = std::function<bool(QWidget* parent, QPrinter& printer)>;
    void SetPrintSetup(PrintSetup setup) { fPrintSetup = std::move(setup); }

    const TArchiveViewerModel& Model() const { return fModel; }
    bool Searching() const { return fSearch.joinable(); }
    // The items "Drukuj…" and "Zapisz PDF…" take now.
    std::vector<int> ChosenItems() const;
    // Prints the items, each from a new page under its heading and check result.
    static void PrintItems(QPrinter& printer, const std::vector<ArchiveItem>& items);

    QTreeWidget* tvArchive;  // printer -> disk -> year -> month -> day -> item
    QLabel* lbHeading;       // what the shown item is
    QLabel* lbCheck;         // its check against its key file, or "w toku"
    QPlainTextEdit* mmText;  // the item's text, read-only, monospaced
    QLineEdit* edSearch;     // the words searched for
    QCheckBox* cbFrom;       // "od": the search starts at dtFrom
    QDateEdit* dtFrom;       // the first day searched
    QCheckBox* cbTo;         // "do": the search ends at dtTo
    QDateEdit* dtTo;         // the last day searched
    QPushButton* btSearch;   // "Szukaj" / "Przerwij"
    QListWidget* lbxResults; // the lines found, each opening its item
    QLabel* lbStatus;        // how many items the archive or the search holds
    QPushButton* btRefresh;  // "Odśwież"
    QPushButton* btPrint;    // "Drukuj…"
    QPushButton* btSavePdf;  // "Zapisz PDF…"

  signals:
    void searchFinished();

  public slots:
    void Refresh();
    void btSearchClick();
    void btPrintClick();
    void btSavePdfClick();

  private slots:
    void TreeSelectionChanged();
    void ResultActivated(int row);

  private:
    void Build();
    void FillTree();
    void ShowSelected();
    void StopSearch();
    void SearchDone(const SearchSummary& summary);
    void ReportError(const QString& text);

    TArchiveViewerModel fModel;
    FileChooser fChooseFile;
    PrintSetup fPrintSetup;
    std::vector<QTreeWidgetItem*> fLeafOf; // tree leaf of each item
    bool fChooseResults = false;           // the last click was in the results
    std::thread fSearch;
    std::atomic<bool> fCancel{false};
    std::shared_ptr<const std::vector<ArchiveItem>> fSearched;
};
