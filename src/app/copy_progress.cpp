/*
 * Runs a copy on a worker thread behind an application-modal QProgressDialog while the GUI thread
 * keeps handling events. Run starts the worker with this object as its UserInterface. The worker's
 * progress reports are stored under a mutex and drawn by ShowLatest through at most one queued
 * call. Confirm and ShowError block the worker until the GUI thread has shown the box. A cancel is
 * a shared atomic flag that the worker sees as a false return from CopyProgress or Progress.
 */
#include "copy_progress.h"

#include "qt_user_interface.h"
#include "sdabout.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QProgressDialog>
#include <QThread>

#include <exception>
#include <thread>

namespace {
// Decimal megabytes with one decimal in the default locale's notation, e.g. 2'500'000 bytes gives
// 2.5 with that locale's decimal separator.
QString Megabytes(std::uint64_t bytes) {
    return QLocale().toString(static_cast<double>(bytes) / 1'000'000.0, 'f', 1);
}
} // namespace

TCopyProgress::TCopyProgress(QWidget* parent) : parent_(parent), dialog_(new QProgressDialog(parent)) {
    dialog_->setObjectName(QStringLiteral("copyProgress"));
    dialog_->setWindowTitle(ApplicationTitle());
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setCancelButtonText(QStringLiteral("Anuluj"));
    // With auto close and auto reset off, reaching 1000 neither hides nor resets the dialog; Run
    // hides it itself once the worker has ended.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    // The bar counts thousandths of the work, so byte totals beyond int still fit.
    dialog_->setRange(0, 1000);
    dialog_->setMinimumWidth(360);
    dialog_->hide();
    // A cancel is looked at by the worker between two files.
    connect(dialog_, &QProgressDialog::canceled, this, [this] {
        cancelled_ = true;
        dialog_->setLabelText(QStringLiteral("Przerywanie kopiowania..."));
    });
}

TCopyProgress::~TCopyProgress() {
    delete dialog_;
}

bool TCopyProgress::Run(const std::function<bool(UserInterface&)>& work) {
    // Cleared on each run, so a cancel of an earlier copy does not stop this one.
    cancelled_ = false;
    dialog_->setValue(0);
    dialog_->setLabelText(QStringLiteral("Przygotowanie kopiowania..."));
    dialog_->show();

    QEventLoop loop;
    bool result = false;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    // The worker captures Run's locals by reference; Run does not return before join, so they
    // outlive it. `finished` is set before quit is queued, so the wait loop below sees it.
    std::thread worker([&] {
        try {
            result = work(*this);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The program may be ending ("Zakończ" ends every event loop): the copy is
    // still let finish, and the questions it asks meanwhile are still served,
    // so the worker never waits for a thread that waits for it.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Runs only after `finished`, so it returns at once.
    worker.join();
    dialog_->hide();
    // The dialog is hidden before the worker's exception reaches the caller.
    if (failure) std::rethrow_exception(failure);
    return result;
}

void TCopyProgress::OnGuiThread(const std::function<void()>& action) {
    // On the GUI thread the action runs directly; a blocking queued call to its own thread would
    // wait forever.
    if (QThread::currentThread() == thread())
        action();
    else
        QMetaObject::invokeMethod(this, action, Qt::BlockingQueuedConnection);
}

QWidget* TCopyProgress::BoxParent() const {
    return dialog_->isVisible() ? dialog_ : parent_;
}

void TCopyProgress::ShowError(const std::string& text) {
    OnGuiThread([&] { TQtUserInterface(BoxParent()).ShowError(text); });
}

bool TCopyProgress::Confirm(const std::string& text) {
    bool yes = false;
    // OnGuiThread waits for the box, so `yes` is written before it is read.
    OnGuiThread([&] { yes = TQtUserInterface(BoxParent()).Confirm(text); });
    return yes;
}

// Only the file fields are set; when the byte total is 0, ShowLatest counts files.
bool TCopyProgress::Progress(const std::string& what, std::uint64_t done, std::uint64_t total) {
    CopyProgressInfo info;
    info.File = what;
    info.FilesDone = done;
    info.FilesTotal = total;
    return CopyProgress(info);
}

bool TCopyProgress::CopyProgress(const CopyProgressInfo& p) {
    {
        std::lock_guard lock(latestMutex_);
        // Each report overwrites the last; only the newest is drawn.
        latest_ = p;
    }
    // One update waits in the GUI queue at most: a fast copy of many small
    // files must not flood it.
    if (!updatePending_.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { ShowLatest(); }, Qt::QueuedConnection);
    return !cancelled_;
}

void TCopyProgress::ShowLatest() {
    // Cleared before reading, so a report arriving meanwhile queues a new update.
    updatePending_ = false;
    if (dialog_->wasCanceled()) cancelled_ = true;
    // Once cancelled, the label keeps the interruption text.
    if (cancelled_) return;
    CopyProgressInfo p;
    {
        std::lock_guard lock(latestMutex_);
        p = latest_;
    }
    // Bytes take precedence over files. E.g. 1'500'000 of 6'000'000 bytes gives 250. With no byte
    // total, 3 of 12 files also gives 250.
    const std::uint64_t total = p.BytesTotal != 0 ? p.BytesTotal : p.FilesTotal;
    const std::uint64_t done = p.BytesTotal != 0 ? p.BytesDone : p.FilesDone;
    dialog_->setValue(total == 0 ? 0 : static_cast<int>(done * 1000 / total));
    QString text = QStringLiteral("%1\nPliki: %2 z %3")
                       .arg(QString::fromStdString(p.File))
                       .arg(p.FilesDone)
                       .arg(p.FilesTotal);
    if (p.BytesTotal != 0)
        text += QStringLiteral(", %1 z %2 MB").arg(Megabytes(p.BytesDone), Megabytes(p.BytesTotal));
    dialog_->setLabelText(text);
}
