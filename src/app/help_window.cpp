#include "help_window.h"

#include "help_files.h"
#include "tray_art.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {
QPointer<THelpWindow>& TheWindow() {
    static QPointer<THelpWindow> window;
    return window;
}

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, const QIcon& icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(text);
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}
} // namespace

THelpWindow::THelpWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("helpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The help stays open beside the tray; closing it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    btnContents =
        ToolButton(this, "btnContents", QStringLiteral("Spis treści"), ButtonImage(TButtonArt::Contents));
    btnBack = ToolButton(this, "btnBack", QStringLiteral("Wstecz"), ButtonImage(TButtonArt::Back));
    btnForward = ToolButton(this, "btnForward", QStringLiteral("Dalej"), ButtonImage(TButtonArt::Forward));
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("browser"));
    // Pages of the web (the maker's address) go to the desktop; the help's own
    // pages stay here.
    browser->setOpenExternalLinks(true);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 0);
    bar->addWidget(btnContents);
    bar->addWidget(btnBack);
    bar->addWidget(btnForward);
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(browser, 1);
    resize(640, 560);

    connect(btnContents, &QToolButton::clicked, this, [this] { browser->setSource(fContents); });
    connect(btnBack, &QToolButton::clicked, browser, &QTextBrowser::backward);
    connect(btnForward, &QToolButton::clicked, browser, &QTextBrowser::forward);
    connect(browser, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
    connect(browser, &QTextBrowser::sourceChanged, this, &THelpWindow::ShowTitle);
    // Esc closes it, as it closes the program's dialogs.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

THelpWindow* THelpWindow::Current() {
    return TheWindow().data();
}

bool THelpWindow::Open(const QUrl& page) {
    if (!page.isLocalFile() || !QFileInfo(page.toLocalFile()).isReadable()) return false;
    QPointer<THelpWindow>& window = TheWindow();
    if (!window) {
        window = new THelpWindow;
        // In the middle of the screen, where a desktop without a window manager leaves it too.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        // Ends with the event loop, so that it is gone before the application object.
        connect(qApp, &QCoreApplication::aboutToQuit, window, [w = window.data()] { delete w; });
    }
    window->ShowPage(page);
    window->BringForward();
    return true;
}

void THelpWindow::ShowPage(const QUrl& page) {
    fContents = QUrl::fromLocalFile(QFileInfo(page.toLocalFile())
                                        .dir()
                                        .filePath(QString::fromLatin1(THelpFiles::PageName(kHelpContents))));
    if (browser->source().adjusted(QUrl::RemoveFragment) == page.adjusted(QUrl::RemoveFragment) &&
        page.fragment().isEmpty())
        return;
    browser->setSource(page);
}

void THelpWindow::ShowTitle() {
    const QString title = browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Pomoc") : QStringLiteral("Pomoc – ") + title);
}

void THelpWindow::BringForward() {
    if (isMinimized()) showNormal();
    show();
    // A modal dialog blocks every window that is not its own: the help asked
    // for from one becomes its window for as long as it runs.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this && windowHandle())
        windowHandle()->setTransientParent(modal->windowHandle());
    raise();
    activateWindow();
}
