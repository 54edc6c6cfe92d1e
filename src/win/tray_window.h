#pragma once
// The tray window: a never-shown window that owns the host (settings and
// archiver), shows the link state as the icon in the notification area and
// offers every function through one popup menu.
#include "host/archiver_host.h"

#include <windows.h>

#include <memory>

class TTrayWindow {
  public:
    // The window class a second start looks for to bring this one's menu forward.
    static constexpr const wchar_t* kClassName = L"BrantovelTrayWindow";

    // Creates the hidden window only (the single-instance check needs its
    // handle); throws std::system_error when it cannot be made.
    explicit TTrayWindow(HINSTANCE instance);
    ~TTrayWindow();
    TTrayWindow(const TTrayWindow&) = delete;
    TTrayWindow& operator=(const TTrayWindow&) = delete;

    HWND Handle() const { return fWindow; }

    // The start: the host (settings, archive folder, archiver), the icon and
    // the menu. False when the program must end (the user was told why).
    bool Start();

    // Asks the running instance's tray window to bring its menu (or its open
    // dialog) forward; `self` is the caller's own window, which is skipped.
    static void AskRunningInstance(HWND self);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void BuildMenu();
    void AddIcon();
    void SetTrayIconIndex(int index);
    void SetSpeedMark(int index);
    void TellPortChoice();
    bool BringDialogForward();
    void ShowMenu();
    void OnMenuCommand(int id);
    void ShowError(const std::string& text);

    HINSTANCE fInstance;
    HWND fWindow = nullptr;
    std::unique_ptr<TArchiverHost> fHost;
    HMENU trayPopup = nullptr;
    HMENU mm_BaudRate = nullptr; // the speed submenu: kept, never shown
    HBITMAP fMenuImages[6] = {};
    HICON fTrayIcons[3] = {};
    int fTrayIconIndex = 0;
    bool fIconAdded = false;
    int fIconRetries = 0;
    bool fPortChoiceTold = false;
    UINT fTaskbarCreated = 0;
};
