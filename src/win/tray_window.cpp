#include "tray_window.h"

#include "about_box.h"
#include "copy_disk_dialog.h"
#include "copy_sd_dialog.h"
#include "html_help.h"
#include "link/archiver_report_stream.h"
#include "options_dialog.h"
#include "platform/volumes.h"
#include "resource_ids.h"
#include "settings/ArchOptions_model.h"
#include "win_dialog.h"
#include "win_support.h"
#include "win_user_interface.h"

#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <system_error>
#include <vector>

namespace {
// Messages to the tray window. The host's events come on other threads and
// are posted, never sent: the event thread must not wait for this one.
constexpr UINT kTrayCallback = WM_APP + 1; // the notification area's mouse messages
constexpr UINT kNewState = WM_APP + 2;     // wParam: the state 0..2
constexpr UINT kSpeedMark = WM_APP + 3;    // wParam: the speed index 0..4
constexpr UINT kHostError = WM_APP + 4;    // lParam: a std::string* to take over
constexpr UINT kComeForward = WM_APP + 5;  // a second start asks for the menu
constexpr UINT kTrayIconId = 1;
// While the notification area is not up yet (a start at logon), the icon is
// added again every second, for two minutes at most.
constexpr UINT_PTR kIconRetryTimer = 1;
constexpr int kIconRetries = 120;

const int kTrayIconIds[3] = {IDI_TRAY_GREY, IDI_TRAY_YELLOW, IDI_TRAY_GREEN};
// The menu images in the order of their indexes: 0 an open door ... 5 a magnifier over a gear.
const int kMenuImageIds[6] = {IDI_MENU_DOOR,    IDI_MENU_HELP,    IDI_MENU_INFO,
                              IDI_MENU_FROM_SD, IDI_MENU_COPY_TO, IDI_MENU_OPTIONS};

// A menu picture: the icon drawn into a 32-bit bitmap with premultiplied
// alpha, which menus draw with its transparency.
HBITMAP MenuBitmap(int iconId, int pixels) {
    const HICON icon = LoadIconPixels(iconId, pixels);
    if (!icon) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels;
    info.bmiHeader.biHeight = -pixels; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    ICONINFO parts{};
    if (bitmap && ::GetIconInfo(icon, &parts)) {
        // The icon's own colour bitmap holds straight alpha: read it and premultiply.
        const HDC dc = ::CreateCompatibleDC(nullptr);
        std::vector<std::uint32_t> pixelsOut(static_cast<std::size_t>(pixels) * pixels);
        const int lines = ::GetDIBits(dc, parts.hbmColor, 0, pixels, pixelsOut.data(), &info, DIB_RGB_COLORS);
        ::DeleteDC(dc);
        if (lines == pixels) {
            auto* out = static_cast<std::uint32_t*>(bits);
            for (std::size_t i = 0; i < pixelsOut.size(); ++i) {
                const std::uint32_t p = pixelsOut[i];
                const std::uint32_t a = p >> 24;
                const std::uint32_t r = ((p >> 16) & 0xFF) * a / 255;
                const std::uint32_t g = ((p >> 8) & 0xFF) * a / 255;
                const std::uint32_t b = (p & 0xFF) * a / 255;
                out[i] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
        if (parts.hbmColor) ::DeleteObject(parts.hbmColor);
        if (parts.hbmMask) ::DeleteObject(parts.hbmMask);
    }
    ::DestroyIcon(icon);
    return bitmap;
}

void AppendItem(HMENU menu, UINT id, const char* caption, HBITMAP image = nullptr) {
    const std::wstring text = Wide(caption);
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STRING | (image ? MIIM_BITMAP : 0);
    item.wID = id;
    item.dwTypeData = const_cast<wchar_t*>(text.c_str());
    item.hbmpItem = image;
    ::InsertMenuItemW(menu, ::GetMenuItemCount(menu), TRUE, &item);
}
} // namespace

TTrayWindow::TTrayWindow(HINSTANCE instance) : fInstance(instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TTrayWindow::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_PROGRAM));
    windowClass.lpszClassName = kClassName;
    if (!::RegisterClassExW(&windowClass))
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "RegisterClassExW");
    // A top-level window that is never shown (the form's caption "Telvorin").
    fWindow = ::CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"Telvorin", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                nullptr, instance, this);
    if (!fWindow)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "CreateWindowExW");
    fTaskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
}

TTrayWindow::~TTrayWindow() {
    if (fWindow) ::DestroyWindow(fWindow);
    // The archiver first (its port and threads end), then the settings object.
    fHost.reset();
    if (trayPopup) ::DestroyMenu(trayPopup);
    if (mm_BaudRate) ::DestroyMenu(mm_BaudRate); // never put into trayPopup
    for (HBITMAP image : fMenuImages)
        if (image) ::DeleteObject(image);
    for (HICON icon : fTrayIcons)
        if (icon) ::DestroyIcon(icon);
}

void TTrayWindow::AskRunningInstance(HWND self) {
    for (HWND other = ::FindWindowExW(nullptr, nullptr, kClassName, nullptr); other;
         other = ::FindWindowExW(nullptr, other, kClassName, nullptr)) {
        if (other == self) continue;
        // This process was just started by the user: it may hand the foreground on.
        DWORD process = 0;
        ::GetWindowThreadProcessId(other, &process);
        ::AllowSetForegroundWindow(process);
        ::PostMessageW(other, kComeForward, 0, 0);
        return;
    }
}

bool TTrayWindow::Start() {
    // 1: the title is the tray hint; the icon starts grey.
    for (int i = 0; i < 3; ++i)
        if (FAILED(::LoadIconMetric(fInstance, MAKEINTRESOURCEW(kTrayIconIds[i]), LIM_SMALL, &fTrayIcons[i])))
            fTrayIcons[i] = ::LoadIconW(fInstance, MAKEINTRESOURCEW(kTrayIconIds[i]));
    BuildMenu();

    TArchiverHostSetup setup;
    setup.Settings = DefaultSettingsEnv();
    setup.Holder = "brantovel";
    setup.HighPriority = true;
    const HWND window = fWindow;
    setup.Events.OnNewState = [window](int state) {
        ::PostMessageW(window, kNewState, static_cast<WPARAM>(state), 0);
    };
    setup.Events.OnSpeedMark = [window](int index) {
        ::PostMessageW(window, kSpeedMark, static_cast<WPARAM>(index), 0);
    };
    setup.Events.OnError = [window](const std::string& text) {
        auto* message = new std::string(text);
        if (!::PostMessageW(window, kHostError, 0, reinterpret_cast<LPARAM>(message))) delete message;
    };
    TWinUserInterface ui(nullptr);
    fHost = std::make_unique<TArchiverHost>(std::move(setup), ui);
    if (fHost->MustEnd()) return false;
    if (!fHost->Params() || !fHost->Archiver()) {
        // The program runs on without the link: nothing may use the missing objects.
        for (UINT id : {IDM_mmCopyDisk, IDM_SkopiujkartySDnadysk1, IDM_mm_Options})
            ::EnableMenuItem(trayPopup, id, MF_BYCOMMAND | MF_GRAYED);
    }
    fTrayIconIndex = fHost->State();
    AddIcon();
    return true;
}

void TTrayWindow::BuildMenu() {
    const int imageSize = ::GetSystemMetrics(SM_CXSMICON);
    for (int i = 0; i < 6; ++i)
        fMenuImages[i] = MenuBitmap(kMenuImageIds[i], imageSize);

    // The speed submenu: radio items of one group, 9600 checked. It stays out
    // of the menu (hidden), as do its separator and "Test".
    mm_BaudRate = ::CreatePopupMenu();
    for (int tag = 0; tag < TArchiverHost::SpeedCount(); ++tag)
        AppendItem(mm_BaudRate, IDM_mm_9600 + tag, TArchiverHost::SpeedName(tag).c_str());
    SetSpeedMark(0);

    trayPopup = ::CreatePopupMenu();
    AppendItem(trayPopup, IDM_Pomoc1, "Pomoc", fMenuImages[1]);
    AppendItem(trayPopup, IDM_Informacje1, "Informacje", fMenuImages[2]);
    ::AppendMenuW(trayPopup, MF_SEPARATOR, 0, nullptr); // N3
    AppendItem(trayPopup, IDM_mmCopyDisk, "Skopiuj dysk do\u2026", fMenuImages[4]);
    AppendItem(trayPopup, IDM_SkopiujkartySDnadysk1, "Skopiuj kartę SD na dysk...", fMenuImages[3]);
    AppendItem(trayPopup, IDM_mm_Options, "Ustawienia", fMenuImages[5]);
    ::AppendMenuW(trayPopup, MF_SEPARATOR, 0, nullptr); // N1
    AppendItem(trayPopup, IDM_mm_Close, "Zakończ", fMenuImages[0]);
}

void TTrayWindow::AddIcon() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = fWindow;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallback;
    data.hIcon = fTrayIcons[fTrayIconIndex];
    lstrcpynW(data.szTip, Wide(TArchiverHost::Title()).c_str(), ARRAYSIZE(data.szTip));
    fIconAdded = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    if (fIconAdded) {
        ::KillTimer(fWindow, kIconRetryTimer);
        TellPortChoice();
    } else if (fIconRetries++ < kIconRetries) {
        ::SetTimer(fWindow, kIconRetryTimer, 1000, nullptr);
    }
}

void TTrayWindow::SetTrayIconIndex(int index) {
    if (index < 0 || index > 2) return;
    fTrayIconIndex = index;
    if (!fIconAdded) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = fWindow;
    data.uID = kTrayIconId;
    data.uFlags = NIF_ICON;
    data.hIcon = fTrayIcons[index];
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TTrayWindow::SetSpeedMark(int index) {
    if (index < 0 || index >= TArchiverHost::SpeedCount()) return;
    ::CheckMenuRadioItem(mm_BaudRate, IDM_mm_9600, IDM_mm_9600 + TArchiverHost::SpeedCount() - 1,
                         IDM_mm_9600 + index, MF_BYCOMMAND);
}

void TTrayWindow::TellPortChoice() {
    // A start without a printer port says once where it is chosen; a click on
    // the message opens "Ustawienia".
    if (fPortChoiceTold || !fIconAdded || !fHost || !fHost->Params() || !fHost->PortChoiceNeeded()) return;
    fPortChoiceTold = true;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = fWindow;
    data.uID = kTrayIconId;
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    lstrcpynW(data.szInfoTitle, Wide(kNoPortTitle).c_str(), ARRAYSIZE(data.szInfoTitle));
    lstrcpynW(data.szInfo, Wide(kNoPortMessage).c_str(), ARRAYSIZE(data.szInfo));
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

bool TTrayWindow::BringDialogForward() {
    // Topmost of the program's windows that are open over the tray: a dialog
    // or a message box owned by one.
    const HWND dialog = TWinDialog::Current();
    if (!dialog) return false;
    HWND front = ::GetLastActivePopup(dialog);
    if (!front) front = dialog;
    if (::IsIconic(front)) ::ShowWindow(front, SW_RESTORE);
    ::SetForegroundWindow(front);
    return true;
}

void TTrayWindow::ShowMenu() {
    if (BringDialogForward()) return;
    POINT at{};
    ::GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only while its owner is
    // the foreground window.
    ::SetForegroundWindow(fWindow);
    const UINT flags = TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY |
                       (::GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
    const int command = static_cast<int>(::TrackPopupMenuEx(trayPopup, flags, at.x, at.y, fWindow, nullptr));
    ::PostMessageW(fWindow, WM_NULL, 0, 0);
    if (command) OnMenuCommand(command);
}

void TTrayWindow::ShowError(const std::string& text) {
    const HWND dialog = TWinDialog::Current();
    ShowStandardError(dialog ? dialog : nullptr, text);
}

void TTrayWindow::OnMenuCommand(int id) {
    if (BringDialogForward()) return;
    TQor_Params* params = fHost ? fHost->Params() : nullptr;
    TQor_Arhiver* archiver = fHost ? fHost->Archiver() : nullptr;
    // Errors of a menu action reach the standard error box.
    try {
        switch (id) {
        case IDM_Pomoc1:
            ApplicationHelp().ShowContents(fWindow);
            break;
        case IDM_Informacje1:
            ShowAboutBox(fWindow);
            break;
        case IDM_mmCopyDisk:
            if (params && archiver) {
                ArchiverReportStream reportStream(*archiver);
                ShowCopyDiskDialog(fWindow, *params, reportStream);
            }
            break;
        case IDM_SkopiujkartySDnadysk1:
            if (params && archiver) {
                ArchiverReportStream reportStream(*archiver);
                ShowCopyFromSDDialog(fWindow, *params, reportStream, SystemVolumes());
            }
            break;
        case IDM_mm_Options:
            if (params && archiver && ShowOptionsEditor(fWindow, *params)) fHost->SettingsChanged();
            break;
        case IDM_mm_Close:
            ::DestroyWindow(fWindow);
            break;
        default:
            if (id >= IDM_mm_9600 && id < IDM_mm_9600 + TArchiverHost::SpeedCount() && archiver)
                fHost->SetBaudRate(id - IDM_mm_9600);
            break;
        }
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

LRESULT CALLBACK TTrayWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TTrayWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->fWindow = window;
    }
    auto* self = reinterpret_cast<TTrayWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

LRESULT TTrayWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kTrayCallback:
        switch (LOWORD(lParam)) {
        case WM_LBUTTONUP: // a left click opens the menu too
        case WM_RBUTTONUP:
            ShowMenu();
            break;
        case NIN_BALLOONUSERCLICK:
            OnMenuCommand(IDM_mm_Options);
            break;
        default:
            break;
        }
        return 0;
    case kNewState:
        SetTrayIconIndex(static_cast<int>(wParam));
        return 0;
    case kSpeedMark:
        SetSpeedMark(static_cast<int>(wParam));
        return 0;
    case kHostError: {
        std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
        ShowError(*text);
        return 0;
    }
    case kComeForward:
        ShowMenu();
        return 0;
    case WM_TIMER:
        if (wParam == kIconRetryTimer && !fIconAdded) AddIcon();
        return 0;
    case WM_DESTROY:
        if (fIconAdded) {
            NOTIFYICONDATAW data{};
            data.cbSize = sizeof data;
            data.hWnd = fWindow;
            data.uID = kTrayIconId;
            ::Shell_NotifyIconW(NIM_DELETE, &data);
            fIconAdded = false;
        }
        ::SetWindowLongPtrW(fWindow, GWLP_USERDATA, 0);
        fWindow = nullptr;
        ::PostQuitMessage(0);
        return 0;
    default:
        if (message == fTaskbarCreated && fTaskbarCreated != 0) {
            // Explorer restarted: the notification area forgot the icon.
            fIconAdded = false;
            AddIcon();
            return 0;
        }
        return ::DefWindowProcW(fWindow, message, wParam, lParam);
    }
}
