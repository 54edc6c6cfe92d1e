#pragma once
// The copy tools' side of the core's UserInterface on Qt: the copy runs on a
// worker thread while a modal progress dialog (files and bytes done, "Anuluj")
// keeps the GUI thread's events going, so the tray icon still follows the
// link. Questions and error boxes the copy asks for are shown on the GUI
// thread while the worker waits for the answer.
#include "common/user_interface.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class QProgressDialog;
class QWidget;

class TCopyProgress : public QObject, public UserInterface {
    Q_OBJECT
  public:
    explicit TCopyProgress(QWidget* parent);
    ~TCopyProgress() override;

    // Runs `work` on a worker thread with this object as its user interface
    // and returns its result once it has ended; the dialog is shown meanwhile
    // and GUI events keep running. An exception of `work` is rethrown here.
    bool Run(const std::function<bool(UserInterface&)>& work);

    // The progress dialog (shown only while Run runs).
    QProgressDialog* Dialog() const { return dialog_; }

    // UserInterface, called by the worker.
    void ShowError(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool Progress(const std::string& what, std::uint64_t done, std::uint64_t total) override;
    bool CopyProgress(const CopyProgressInfo& p) override;

  private:
    // Runs `action` on the GUI thread and waits for it.
    void OnGuiThread(const std::function<void()>& action);
    // Shows the latest progress (GUI thread).
    void ShowLatest();
    // Where the boxes of the copy appear: over the progress dialog while it shows.
    QWidget* BoxParent() const;

    QWidget* parent_;
    QProgressDialog* dialog_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> updatePending_{false};
    std::mutex latestMutex_;
    CopyProgressInfo latest_; // under latestMutex_
};
