// Drives the Windows programs' windows from outside, as a user would, for the
// tests under Wine: finds a top-level window by its title, reads its controls
// back and works them by the messages that a click or a choice sends
// (BM_CLICK, CB_SETCURSEL with CBN_SELCHANGE, WM_SETTEXT, WM_COMMAND). Each
// call does one thing and ends: 0 when it was done, 1 when not (the reason on
// stderr), 2 on a wrong call. Texts go to stdout in UTF-8.
//
//   gui_driver wait TITLE [SECONDS]        the window's handle, once it is shown
//   gui_driver gone TITLE [SECONDS]        returns once no such window is shown
//   gui_driver rect TITLE                  the window's place on the screen: x y width height
//   gui_driver controls TITLE              one line per control:
//                                          id<TAB>class<TAB>enabled<TAB>visible<TAB>text
//   gui_driver text TITLE ID               a control's text (ID 0: the window's title)
//   gui_driver items TITLE ID              a drop-down list's entries, the selected one marked "*"
//   gui_driver select TITLE ID INDEX       selects entry INDEX (-1: none) as a user's choice does
//   gui_driver settext TITLE ID TEXT       sets a control's text
//   gui_driver click TITLE ID              clicks a button (posted: a modal window it opens
//                                          does not block the driver)
//   gui_driver command TITLE ID            posts WM_COMMAND with ID, as a menu or an accelerator
//   gui_driver close TITLE                 posts WM_CLOSE (the close box)
//   gui_driver focus TITLE                 the id of the control that has the focus
//   gui_driver ink TITLE ID                the rightmost column of the control that is not its
//                                          background (-1: none), and the control's width
//   gui_driver red TITLE ID                the count of red pixels on the control's screen area
//                                          (exit 1 when there are none)
//   gui_driver tray-click                  a click on the tray program's icon, as the notification
//                                          area reports it to the window in the program's
//                                          single-instance record (it opens the menu)
//   gui_driver menu-keys KEY...            keys to the open popup menu: down, up, return, escape
//   gui_driver hold-port COM SECONDS       opens the port as a program that uses it does, and
//                                          keeps it for SECONDS (exit 1 when it cannot)
//   gui_driver windows                     the titles of the shown top-level windows
//   gui_driver instances                   the count in the program's single-instance record
//                                          (0 when there is no record)
//
// TITLE is matched whole; with a trailing "*" as a prefix. A window of any
// process of the Wine session is found.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

void Out(const std::wstring& w) {
    const std::string s = Utf8(w) + "\n";
    std::fwrite(s.data(), 1, s.size(), stdout);
}

[[noreturn]] void Fail(const std::wstring& why) {
    const std::string s = "gui_driver: " + Utf8(why) + "\n";
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::exit(1);
}

std::wstring WindowText(HWND h) {
    wchar_t buf[4096] = {};
    // WM_GETTEXT reaches a control of another process (GetWindowText would not).
    ::SendMessageTimeoutW(h, WM_GETTEXT, std::size(buf), reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG,
                          5000, nullptr);
    return buf;
}

bool TitleMatches(const std::wstring& title, const std::wstring& pattern) {
    if (!pattern.empty() && pattern.back() == L'*')
        return title.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return title == pattern;
}

HWND FindShown(const std::wstring& pattern) {
    struct Search {
        const std::wstring* Pattern;
        HWND Found;
    } search{&pattern, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (!::IsWindowVisible(h)) return TRUE;
            wchar_t title[1024] = {};
            ::GetWindowTextW(h, title, static_cast<int>(std::size(title)));
            if (!TitleMatches(title, *s->Pattern)) return TRUE;
            s->Found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::vector<std::wstring> ShownTitles() {
    std::vector<std::wstring> titles;
    ::EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            if (!::IsWindowVisible(h)) return TRUE;
            wchar_t title[1024] = {};
            ::GetWindowTextW(h, title, static_cast<int>(std::size(title)));
            reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(title);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&titles));
    return titles;
}

HWND WaitShown(const std::wstring& pattern, double seconds) {
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        if (HWND h = FindShown(pattern)) return h;
        if (::GetTickCount64() > end) {
            std::wstring shown;
            for (const auto& t : ShownTitles())
                shown += L" \"" + t + L"\"";
            Fail(L"no window \"" + pattern + L"\" is shown; shown are:" + shown);
        }
        ::Sleep(50);
    }
}

HWND Control(HWND dialog, const std::wstring& id) {
    const int n = static_cast<int>(std::wcstol(id.c_str(), nullptr, 0));
    if (n == 0) return dialog;
    HWND h = ::GetDlgItem(dialog, n);
    if (!h) Fail(L"the window has no control " + id);
    return h;
}

std::wstring ClassOf(HWND h) {
    wchar_t cls[256] = {};
    ::GetClassNameW(h, cls, static_cast<int>(std::size(cls)));
    return cls;
}

void Items(HWND combo) {
    DWORD_PTR count = 0, selected = 0;
    ::SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
    ::SendMessageTimeoutW(combo, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &selected);
    if (static_cast<LONG_PTR>(count) < 0) Fail(L"the control is no drop-down list");
    for (DWORD_PTR i = 0; i < count; ++i) {
        wchar_t item[1024] = {};
        ::SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item), SMTO_ABORTIFHUNG, 5000,
                              nullptr);
        Out((i == selected ? L"*" : L" ") + std::wstring(item));
    }
}

// The pixels of a control's screen area, row by row (0x00RRGGBB); `width` is set.
std::vector<std::uint32_t> ScreenPixels(HWND control, int& width) {
    RECT r;
    ::GetWindowRect(control, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    width = w;
    if (w <= 0 || h <= 0) return {};
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    const auto* px = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> pixels(px, px + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    for (auto& p : pixels)
        p &= 0xFFFFFFu;
    return pixels;
}

// Red as the dialogs draw their messages: strong red, little green and blue.
long RedPixels(HWND control) {
    int width = 0;
    long red = 0;
    for (const std::uint32_t p : ScreenPixels(control, width)) {
        const unsigned rr = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (rr > 150 && g < 90 && b < 90) ++red;
    }
    return red;
}

// The rightmost column of a control that holds a pixel other than the
// background (the colour of its top left pixel); -1 when it is blank.
int RightmostInk(HWND control, int& width) {
    const std::vector<std::uint32_t> pixels = ScreenPixels(control, width);
    if (pixels.empty()) return -1;
    int right = -1;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != pixels[0])
            right = std::max(right, static_cast<int>(i % static_cast<std::size_t>(width)));
    return right;
}

// The program's single-instance record: the window of the instance that
// counted itself last, and the count (0 and no window without a record).
struct InstanceRecord {
    HWND Window = nullptr;
    int Count = 0;
};

InstanceRecord ReadInstanceRecord() {
    InstanceRecord record;
    HANDLE h =
        ::OpenFileMappingW(FILE_MAP_READ, FALSE, L"kelvostrabrantovelC0267338-C6A7-4DA8-803E-775F013E9977");
    if (!h) return record;
    record.Count = -1;
    if (const auto* view = static_cast<const std::uint32_t*>(::MapViewOfFile(h, FILE_MAP_READ, 0, 0, 8))) {
        record.Window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(view[0]));
        record.Count = static_cast<int>(view[1]);
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(h);
    return record;
}

// The tray program's notification message (its window's WM_APP + 1).
constexpr UINT kTrayCallback = WM_APP + 1;

HWND WaitPopupMenu() {
    const ULONGLONG end = ::GetTickCount64() + 20000;
    for (;;) {
        for (HWND h = ::FindWindowW(L"#32768", nullptr); h;
             h = ::FindWindowExW(nullptr, h, L"#32768", nullptr))
            if (::IsWindowVisible(h)) return h;
        if (::GetTickCount64() > end) Fail(L"no popup menu is open");
        ::Sleep(50);
    }
}

void MenuKeys(const std::vector<std::wstring>& keys) {
    HWND menu = WaitPopupMenu();
    for (const auto& key : keys) {
        const UINT vk = key == L"down"     ? VK_DOWN
                        : key == L"up"     ? VK_UP
                        : key == L"return" ? VK_RETURN
                        : key == L"escape" ? VK_ESCAPE
                                           : 0;
        if (!vk) Fail(L"unknown key " + key);
        ::PostMessageW(menu, WM_KEYDOWN, vk, 1);
        ::PostMessageW(menu, WM_KEYUP, vk, 1 | (1u << 30) | (1u << 31));
        ::Sleep(100);
    }
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::wstring> a(argv, argv + argc);
    ::LocalFree(argv);
    auto need = [&](int n) {
        if (argc < n) {
            std::fputs("gui_driver: missing arguments (see the comment at the top of gui_driver.cpp)\n",
                       stderr);
            std::exit(2);
        }
    };
    need(2);
    const std::wstring& cmd = a[1];
    if (cmd == L"windows") {
        for (const auto& t : ShownTitles())
            Out(t);
        return 0;
    }
    if (cmd == L"instances") {
        std::printf("%d\n", ReadInstanceRecord().Count);
        return 0;
    }
    if (cmd == L"hold-port") {
        need(4);
        HANDLE port = ::CreateFileW((L"\\\\.\\" + a[2]).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (port == INVALID_HANDLE_VALUE) Fail(L"cannot open " + a[2]);
        std::puts("holding");
        std::fflush(stdout);
        ::Sleep(static_cast<DWORD>(std::wcstod(a[3].c_str(), nullptr) * 1000));
        ::CloseHandle(port);
        return 0;
    }
    if (cmd == L"tray-click") {
        const InstanceRecord record = ReadInstanceRecord();
        if (record.Count <= 0 || !::IsWindow(record.Window)) Fail(L"the tray program does not run");
        ::PostMessageW(record.Window, kTrayCallback, 0, MAKELPARAM(WM_RBUTTONUP, 0));
        return 0;
    }
    if (cmd == L"menu-keys") {
        MenuKeys(std::vector<std::wstring>(a.begin() + 2, a.end()));
        return 0;
    }
    need(3);
    const std::wstring& title = a[2];
    const double seconds =
        argc > 3 && (cmd == L"wait" || cmd == L"gone") ? std::wcstod(a[3].c_str(), nullptr) : 20;
    if (cmd == L"gone") {
        const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
        while (FindShown(title)) {
            if (::GetTickCount64() > end) Fail(L"the window \"" + title + L"\" is still shown");
            ::Sleep(50);
        }
        return 0;
    }
    HWND dialog = WaitShown(title, seconds);
    if (cmd == L"wait") {
        std::printf("%p\n", static_cast<void*>(dialog));
        return 0;
    }
    if (cmd == L"rect") {
        RECT r;
        ::GetWindowRect(dialog, &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (cmd == L"close") {
        ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        return 0;
    }
    if (cmd == L"focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info);
        if (!info.hwndFocus || ::GetParent(info.hwndFocus) != dialog) Fail(L"no control has the focus");
        std::printf("%d\n", ::GetDlgCtrlID(info.hwndFocus));
        return 0;
    }
    if (cmd == L"controls") {
        for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
            Out(std::to_wstring(::GetDlgCtrlID(c)) + L"\t" + ClassOf(c) + L"\t" +
                (::IsWindowEnabled(c) ? L"enabled" : L"disabled") + L"\t" +
                (::IsWindowVisible(c) ? L"visible" : L"hidden") + L"\t" + WindowText(c));
        return 0;
    }
    need(4);
    HWND control = Control(dialog, a[3]);
    if (cmd == L"text") {
        Out(WindowText(control));
    } else if (cmd == L"items") {
        Items(control);
    } else if (cmd == L"click") {
        ::PostMessageW(control, BM_CLICK, 0, 0);
    } else if (cmd == L"command") {
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(control), 0), 0);
    } else if (cmd == L"red") {
        const long red = RedPixels(control);
        std::printf("%ld\n", red);
        return red > 0 ? 0 : 1;
    } else if (cmd == L"ink") {
        int width = 0;
        const int right = RightmostInk(control, width);
        std::printf("%d %d\n", right, width);
    } else if (cmd == L"select") {
        need(5);
        const auto index = static_cast<WPARAM>(std::wcstol(a[4].c_str(), nullptr, 10));
        ::SendMessageTimeoutW(control, CB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
        ::SendMessageTimeoutW(::GetParent(control), WM_COMMAND,
                              MAKEWPARAM(::GetDlgCtrlID(control), CBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(control), SMTO_ABORTIFHUNG, 5000, nullptr);
    } else if (cmd == L"settext") {
        need(5);
        ::SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a[4].c_str()),
                              SMTO_ABORTIFHUNG, 5000, nullptr);
    } else {
        std::fputs("gui_driver: unknown command\n", stderr);
        return 2;
    }
    return 0;
}
