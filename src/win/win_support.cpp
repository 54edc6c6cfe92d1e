/*
 * Small Win32 helpers that the dialogs share: UTF-8 and UTF-16 conversion, control texts, combo
 * lists, dpi-sized icons, and the program's folder and version. Control texts pass through Wide
 * and Utf8, so callers work only in UTF-8. Icon sizes come from WindowDpi through ScaleForWindow.
 * SetButtonIcon and DestroyButtonIcons pair up so that the icons a button holds are freed.
 */
#include "win_support.h"

#include <commctrl.h>

namespace {
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// GetDpiForWindow is looked up once at run time and kept in a static, so the program still starts
// where user32 lacks it. A null window or a 0 result falls back to the screen's LOGPIXELSX, and to
// 96 when that cannot be read.
UINT WindowDpi(HWND window) {
    // Windows 10 1607 and later; older systems have only the system dpi.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (window && getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window)) return dpi;
    }
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}
} // namespace

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call only measures. For example, the UTF-8 "ł" is two bytes but one UTF-16 unit,
    // so n = 1. A size query that fails gives 0 and so an empty string.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

std::string ItemText(HWND dialog, int id) {
    const HWND item = ::GetDlgItem(dialog, id);
    const int length = item ? ::GetWindowTextLengthW(item) : 0;
    if (length <= 0) return {};
    // One extra unit for the null that GetWindowTextW writes at the end.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(item, text.data(), length + 1);
    // The count actually copied sets the length, which drops that null.
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return Utf8(text);
}

void SetItemText(HWND dialog, int id, std::string_view utf8) {
    ::SetDlgItemTextW(dialog, id, Wide(utf8).c_str());
}

// Redraw is off while the list is rebuilt, and the box is invalidated afterwards, so it repaints
// once. A selected value of -1 leaves nothing selected.
void FillCombo(HWND combo, const std::vector<std::string>& entries, int selected) {
    ::SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries)
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry).c_str()));
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    ::SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(combo, nullptr, TRUE);
}

int ScaleForWindow(HWND window, int px) {
    // MulDiv rounds the product: 16 px at 144 dpi gives 16 × 144 / 96 = 24.
    return ::MulDiv(px, static_cast<int>(WindowDpi(window)), 96);
}

HICON LoadIconPixels(int iconId, int pixels) {
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                           pixels, pixels, LR_DEFAULTCOLOR));
}

void SetButtonIcon(HWND dialog, int buttonId, int iconId) {
    const HICON icon = LoadIconPixels(iconId, ScaleForWindow(dialog, 16));
    // BM_SETIMAGE hands back the icon it replaced, which is destroyed here.
    const auto old = reinterpret_cast<HICON>(
        ::SendDlgItemMessageW(dialog, buttonId, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
    if (old) ::DestroyIcon(old);
}

void DestroyButtonIcons(HWND dialog, std::initializer_list<int> buttonIds) {
    for (int id : buttonIds) {
        // Setting a null image returns each button's icon so that it can be destroyed; buttons
        // without an icon give null.
        const auto icon =
            reinterpret_cast<HICON>(::SendDlgItemMessageW(dialog, id, BM_SETIMAGE, IMAGE_ICON, 0));
        if (icon) ::DestroyIcon(icon);
    }
}

std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // An n equal to the buffer size means the name was cut off, so the buffer doubles (260,
        // 520, …) and the call repeats.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Keeps everything up to the last separator; with no separator, npos + 1 wraps to 0 and the
    // result is empty.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::string GetVersionText(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size > 0) {
        std::vector<BYTE> info(size);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (::GetFileVersionInfoW(file.c_str(), 0, size, info.data()) &&
            ::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
            return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                   std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                   std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                   std::to_string(LOWORD(fixed->dwFileVersionLS));
    }
    // Files without a version resource, or whose fixed block cannot be read, get the version text
    // built into the program.
    return BRANTOVEL_VERSION;
}

std::string GetVersionText() {
    std::wstring path(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    return GetVersionText(path);
}

std::string ApplicationTitle() {
    return "Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU ver." + GetVersionText();
}
