#include "about_box.h"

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
