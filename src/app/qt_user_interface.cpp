/*
 * Implements UserInterface with modal Qt message boxes shown on the calling thread, which Qt
 * requires to be the GUI thread. One progress dialog is created lazily and lives between Progress
 * calls until the work is complete.
 */
#include "qt_user_interface.h"

#include "sdabout.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

void ShowStandardError(const QString& text, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("StandardErrorBox"));
    box.exec();
}

TQtUserInterface::TQtUserInterface(QWidget* parent) : parent_(parent) {}
TQtUserInterface::~TQtUserInterface() = default;

void TQtUserInterface::ShowError(const std::string& text) {
    ShowStandardError(QString::fromStdString(text), parent_);
}

bool TQtUserInterface::Confirm(const std::string& text) {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Tak"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nie"));
    // No is the default, so pressing Enter does not confirm.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool TQtUserInterface::Progress(const std::string& what, std::uint64_t done, std::uint64_t total) {
    // Created on the first report and reused until done reaches total.
    if (!progress_) {
        progress_ = std::make_unique<QProgressDialog>(parent_);
        progress_->setWindowTitle(ApplicationTitle());
        progress_->setCancelButtonText(QStringLiteral("Anuluj"));
        progress_->setWindowModality(Qt::ApplicationModal);
        progress_->setMinimumDuration(300);
    }
    // The bar counts thousandths, so that byte totals beyond int fit.
    progress_->setRange(0, total ? 1000 : 0);
    progress_->setLabelText(QString::fromStdString(what));
    // E.g. 250'000'000 of 1'000'000'000 bytes gives 250.
    if (total) progress_->setValue(static_cast<int>(done * 1000 / total));
    // Lets the dialog repaint and register a click on "Anuluj" before the flag is read.
    QApplication::processEvents();
    const bool goOn = !progress_->wasCanceled();
    // Once complete, the dialog is dropped; the next report creates a new one.
    if (total && done >= total) progress_.reset();
    return goOn;
}

void TQtUserInterface::ProcessEvents() {
    QApplication::processEvents();
}
