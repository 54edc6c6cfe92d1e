#pragma once
// The core's questions to a person as Windows shows them: error and question
// boxes owned by a window, and a progress window for a copy, during which the
// owner is disabled and the program's messages keep running.
#include "common/user_interface.h"

#include <windows.h>

class TWinUserInterface final : public UserInterface {
  public:
    explicit TWinUserInterface(HWND owner) : owner_(owner) {}
    ~TWinUserInterface() override;
    TWinUserInterface(const TWinUserInterface&) = delete;
    TWinUserInterface& operator=(const TWinUserInterface&) = delete;

    void ShowError(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool Progress(const std::string& what, std::uint64_t done, std::uint64_t total) override;
    bool CopyProgress(const CopyProgressInfo& p) override;
    void ProcessEvents() override;

    // Closes the progress window (the copy ended).
    void EndProgress();

  private:
    void ShowProgress();
    static INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HWND owner_;
    HWND progress_ = nullptr;
    bool ownerWasEnabled_ = false;
    bool cancelled_ = false;
    bool quitSeen_ = false;
    int quitCode_ = 0;
};

// The standard error box: error icon, one "OK" button, the program's title.
void ShowStandardError(HWND owner, const std::string& text);
