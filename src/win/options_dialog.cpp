/*
 * The settings dialog over the settings model (TArchOptionsModel). OnInit copies the model's
 * values into the controls. On "Ok", OnCommand reads the port choice, free space text and
 * autostart box back into the model and calls Accept. Only a successful Accept sets saved_, which
 * ShowOptionsEditor returns once the modal loop has ended. OnDestroy frees the bold font and the
 * help button's icon.
 */
#include "options_dialog.h"

#include "host/help_contexts.h"
#include "host/system_options_sources.h"
#include "resource_ids.h"
#include "settings/ArchOptions_model.h"
#include "win_dialog.h"
#include "win_support.h"
#include "win_user_interface.h"

#include <commctrl.h>

#include <exception>

namespace {
class TfrmOptions final : public TWinDialog {
  public:
    explicit TfrmOptions(TQor_Params& aParams)
        : TWinDialog(IDD_OPTIONS, kHelpSettings), fModel(aParams, SystemOptionsSources()) {}

    bool Saved() const { return saved_; }

  private:
    void OnInit() override {
        // FormCreate: the version, bold and 10 point.
        LOGFONTW font{};
        ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
        font.lfWeight = FW_BOLD;
        // A negative height asks for the character height in pixels: 10 points at 72 per inch,
        // scaled to the window. When ScaleForWindow gives 96, MulDiv(10, 96, 72) is 13, so the
        // height is -13.
        font.lfHeight = -::MulDiv(10, ScaleForWindow(Handle(), 96), 72);
        bold_ = ::CreateFontIndirectW(&font);
        ::SendDlgItemMessageW(Handle(), IDC_OPTIONS_Label4, WM_SETFONT, reinterpret_cast<WPARAM>(bold_),
                              FALSE);
        SetItemText(Handle(), IDC_OPTIONS_Label4, "Wersja " + GetVersionText());

        SetItemText(Handle(), IDC_OPTIONS_edDir, fModel.ArchiveDir);
        AddHint(IDC_OPTIONS_edDir, fModel.ArchiveDir);
        FillCombo(Item(IDC_OPTIONS_cbxCom), fModel.Ports, fModel.SelectedPort);
        SetItemText(Handle(), IDC_OPTIONS_edFreeSpace, fModel.FreeSpaceText);
        ::CheckDlgButton(Handle(), IDC_OPTIONS_cbxAutoRun, fModel.Autostart ? BST_CHECKED : BST_UNCHECKED);
        ::EnableWindow(Item(IDC_OPTIONS_cbxAutoRun), fModel.AutostartEnabled);
        SetItemText(Handle(), IDC_OPTIONS_lbError, fModel.ErrorText);
        SetRed(IDC_OPTIONS_lbError, true);
        SetButtonIcon(Handle(), IDC_OPTIONS_BitBtn1, IDI_MENU_HELP);
    }

    // The hint text is kept in a member because the tool keeps a pointer to it rather than a copy,
    // so it must outlive the tooltip.
    void AddHint(int id, const std::string& text) {
        hintText_ = Wide(text);
        tooltip_ = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
        if (!tooltip_) return;
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId the control's handle. TTF_SUBCLASS lets the tooltip watch that
        // control's mouse messages without help from the dialog.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(Item(id));
        tool.lpszText = hintText_.data();
        ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }

    bool OnCommand(int id, int) override {
        switch (id) {
        case IDOK:
            // CB_GETCURSEL gives -1 when no port is selected, and that value is stored as it is.
            fModel.SelectedPort =
                static_cast<int>(::SendDlgItemMessageW(Handle(), IDC_OPTIONS_cbxCom, CB_GETCURSEL, 0, 0));
            fModel.FreeSpaceText = ItemText(Handle(), IDC_OPTIONS_edFreeSpace);
            fModel.Autostart = ::IsDlgButtonChecked(Handle(), IDC_OPTIONS_cbxAutoRun) == BST_CHECKED;
            try {
                fModel.Accept();
                saved_ = true;
            } catch (const std::exception& e) {
                // The values assigned stay in memory; the port is not reopened.
                ShowStandardError(Handle(), e.what());
            }
            // The dialog closes after a failed save too, ending with IDCANCEL, so the caller sees
            // false.
            End(saved_ ? IDOK : IDCANCEL);
            return true;
        case IDCANCEL:
            End(IDCANCEL);
            return true;
        case IDC_OPTIONS_BitBtn1:
            ShowHelp();
            return true;
        default:
            return false;
        }
    }

    void OnDestroy() override {
        DestroyButtonIcons(Handle(), {IDC_OPTIONS_BitBtn1});
        if (bold_) ::DeleteObject(bold_);
    }

    TArchOptionsModel fModel;
    HFONT bold_ = nullptr;
    HWND tooltip_ = nullptr; // a child of the dialog: destroyed with it
    std::wstring hintText_;
    bool saved_ = false;
};
} // namespace

bool ShowOptionsEditor(HWND owner, TQor_Params& aParams) {
    TfrmOptions dialog(aParams);
    dialog.ShowModal(owner);
    return dialog.Saved();
}
