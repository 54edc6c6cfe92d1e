#pragma once
// The core's UserInterface on Qt: message boxes and a progress dialog, and the
// application's standard error box.
#include "common/user_interface.h"

#include <QString>

#include <exception>
#include <memory>

class QProgressDialog;
class QWidget;

// The standard error box: error icon, one "OK" button, the application title
// as its caption, `text` as its message. Modal; returns when it is closed.
void ShowStandardError(const QString& text, QWidget* parent = nullptr);

// Runs `action` and shows any error it raises in the standard error box, so
// that no error escapes into the event loop.
template <class Action> void ReportErrors(Action&& action, QWidget* parent = nullptr) {
    try {
        action();
    } catch (const std::exception& e) {
        ShowStandardError(QString::fromUtf8(e.what()), parent);
    } catch (...) {
        ShowStandardError(QStringLiteral("Nieznany błąd."), parent);
    }
}

class TQtUserInterface : public UserInterface {
  public:
    explicit TQtUserInterface(QWidget* parent = nullptr);
    ~TQtUserInterface() override;

    void ShowError(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool Progress(const std::string& what, std::uint64_t done, std::uint64_t total) override;
    void ProcessEvents() override;

  private:
    QWidget* parent_;
    std::unique_ptr<QProgressDialog> progress_;
};
