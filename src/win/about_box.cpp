#include "about_box.h"

#include "host/about_texts.h"
#include "resource_ids.h"
#include "win_dialog.h"
#include "win_support.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace {
class TAboutBox final : public TWinDialog {
  public:
    TAboutBox() : TWinDialog(IDD_ABOUT, 0) {}

  private:
    void OnInit() override {
        picture_ = LoadIconPixels(IDI_ABOUT_PICTURE, ScaleForWindow(Handle(), 48));
        ::SendDlgItemMessageW(Handle(), IDC_ABOUT_ProgramIcon, STM_SETICON,
                              reinterpret_cast<WPARAM>(picture_), 0);
        // The version in bold.
        LOGFONTW font{};
        ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
        font.lfWeight = FW_BOLD;
        bold_ = ::CreateFontIndirectW(&font);
        ::SendDlgItemMessageW(Handle(), IDC_ABOUT_Version, WM_SETFONT, reinterpret_cast<WPARAM>(bold_),
                              FALSE);
        SetItemText(Handle(), IDC_ABOUT_Version, GetVersionText());
        SetItemText(Handle(), IDC_ABOUT_Copyright, kCopyrightLine);
        const std::string link = std::string("<a href=\"") + kWebAddress + "\">" + kWebAddress + "</a>";
        SetItemText(Handle(), IDC_ABOUT_Comments, link);
        WidenForLink();
    }

    // "Zamknij", not the link: Enter or Space closes the box, as it does
    // wherever the box is opened.
    int InitialFocus() const override { return IDOK; }

    // The address is one word, which the link cannot wrap: when the font
    // (a system's substitute for Tahoma, a larger scale) makes it wider than
    // its place, the link, its frame and the box grow by the difference.
    void WidenForLink() {
        HWND link = Item(IDC_ABOUT_Comments);
        RECT place;
        ::GetClientRect(link, &place);
        const std::wstring address = Wide(kWebAddress);
        SIZE text{};
        HDC dc = ::GetDC(link);
        const HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(link, WM_GETFONT, 0, 0)));
        ::GetTextExtentPoint32W(dc, address.c_str(), static_cast<int>(address.size()), &text);
        ::SelectObject(dc, old);
        ::ReleaseDC(link, dc);
        const int extra = text.cx + 4 - (place.right - place.left); // and the focus frame's margin
        if (extra <= 0) return;
        Grow(link, extra, 0);
        Grow(Item(IDC_ABOUT_Panel1), extra, 0);
        Grow(Handle(), extra, -extra / 2); // still centred
        RECT button;
        ::GetWindowRect(Item(IDOK), &button);
        ::MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&button), 2);
        ::SetWindowPos(Item(IDOK), nullptr, button.left + extra / 2, button.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Makes `window` wider by `extra` pixels and moves it by `shift`.
    static void Grow(HWND window, int extra, int shift) {
        RECT r;
        ::GetWindowRect(window, &r);
        if (HWND parent = ::GetParent(window); parent && (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        ::SetWindowPos(window, nullptr, r.left + shift, r.top, r.right - r.left + extra, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }

    bool OnCommand(int id, int) override {
        if (id != IDOK && id != IDCANCEL) return false;
        End(IDOK);
        return true;
    }

    bool OnMessage(UINT message, WPARAM, LPARAM lParam, INT_PTR&) override {
        if (message != WM_NOTIFY) return false;
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != IDC_ABOUT_Comments || (header->code != NM_CLICK && header->code != NM_RETURN))
            return false;
        // CommentsClick: the shell opens the address the label shows.
        ::ShellExecuteW(Handle(), L"open", Wide(kWebAddress).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return true;
    }

    void OnDestroy() override {
        if (picture_) ::DestroyIcon(picture_);
        if (bold_) ::DeleteObject(bold_);
    }

    HICON picture_ = nullptr;
    HFONT bold_ = nullptr;
};
} // namespace

void ShowAboutBox(HWND owner) {
    TAboutBox box;
    box.ShowModal(owner);
}
