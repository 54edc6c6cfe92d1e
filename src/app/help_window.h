#pragma once
// The help window: the Polish help pages shown inside the program, so that
// "Pomoc" works on a desktop without a browser or a handler for local pages.
// One window serves the whole program; asking for help again brings it
// forward at the page asked for.
#include <QUrl>
#include <QWidget>

class QLabel;
class QTextBrowser;
class QToolButton;

class THelpWindow : public QWidget {
    Q_OBJECT
  public:
    // Shows `page` (a local help page, optionally with an #anchor) in the one
    // help window, making it first, and brings the window forward. While a
    // modal dialog runs, the window is tied to that dialog so that it can be
    // read and clicked (a modal dialog blocks every other window). Returns
    // whether the page could be read.
    static bool Open(const QUrl& page);
    // The help window, if one is open.
    static THelpWindow* Current();

    QToolButton* btnContents; // "Spis treści": the first page of the help
    QToolButton* btnBack;     // "Wstecz"
    QToolButton* btnForward;  // "Dalej"
    QTextBrowser* browser;

  private:
    THelpWindow();
    void ShowPage(const QUrl& page);
    void BringForward();
    void ShowTitle();

    QUrl fContents; // the contents page beside the pages shown
};
