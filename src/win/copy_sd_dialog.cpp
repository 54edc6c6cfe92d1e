#include "copy_sd_dialog.h"

#include "host/help_contexts.h"
#include "platform/volumes.h"
#include "resource_ids.h"
#include "tools/CopyFromSD_model.h"
#include "win_dialog.h"
#include "win_support.h"
#include "win_user_interface.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

namespace {
// Posted by the volume watch's thread: volumes were mounted or unmounted.
constexpr UINT kVolumesChanged = WM_APP + 1;

// The user's decimal separator (a comma under a Polish locale).
std::string UserDecimalSeparator() {
    wchar_t separator[8] = {};
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 1)
        return Utf8(separator);
    return ".";
}

// Drive roots as the system writes them: F:\.
std::string DriveText(std::string root) {
    std::replace(root.begin(), root.end(), '/', '\\');
    if (root.empty() || root.back() != '\\') root += '\\';
    return root;
}

class TfrmCopyFromSD final : public TWinDialog {
  public:
    TfrmCopyFromSD(TQor_Params& aParams, ReportStreamControl& aArch, VolumeSource& aVolumes)
        : TWinDialog(IDD_COPY_SD, kHelpCopySd), fVolumes(aVolumes),
          fModel(aParams, aArch, aVolumes, UserDecimalSeparator()) {}

  private:
    void OnInit() override {
        SetButtonIcon(Handle(), IDC_COPYSD_BitBtn1, IDI_BUTTON_REFRESH);
        SetButtonIcon(Handle(), IDC_COPYSD_BitBtn2, IDI_MENU_FROM_SD);
        SetButtonIcon(Handle(), IDC_COPYSD_BitBtn3, IDI_MENU_HELP);
        Show();
        const HWND dialog = Handle();
        try {
            fWatch = fVolumes.WatchChanges([dialog] { ::PostMessageW(dialog, kVolumesChanged, 0, 0); });
        } catch (const std::exception&) {
            // Without a watch the list is renewed by "Odśwież" only.
        }
    }

    // The drive list, the label and the button as the model has them.
    void Show() {
        std::vector<std::string> drives;
        for (const std::string& root : fModel.Drives())
            drives.push_back(DriveText(root));
        FillCombo(Item(IDC_COPYSD_cbxDrives), drives, fModel.SelectedDrive());
        ShowEvaluation();
    }

    void ShowEvaluation() {
        // The card line and the folder line of the label, as the system breaks lines.
        std::string text;
        for (char c : fModel.InfoText()) {
            if (c == '\n' && (text.empty() || text.back() != '\r')) text += '\r';
            text += c;
        }
        SetItemText(Handle(), IDC_COPYSD_lbSize, text);
        SetRed(IDC_COPYSD_lbSize, fModel.InfoIsError());
        ::EnableWindow(Item(IDC_COPYSD_BitBtn2), fModel.CopyEnabled());
    }

    bool OnCommand(int id, int code) override {
        switch (id) {
        case IDC_COPYSD_cbxDrives:
            if (code == CBN_SELCHANGE) {
                fModel.SelectDrive(static_cast<int>(::SendDlgItemMessageW(Handle(), id, CB_GETCURSEL, 0, 0)));
                ShowEvaluation();
            }
            return true;
        case IDC_COPYSD_BitBtn1:
            fModel.RefreshDrives();
            Show();
            return true;
        case IDC_COPYSD_BitBtn2: {
            // The dialog stays open; the label and the button stay as they were.
            TWinUserInterface ui(Handle());
            try {
                fModel.Copy(ui);
            } catch (const std::exception& e) {
                ui.EndProgress();
                ShowStandardError(Handle(), e.what());
            }
            return true;
        }
        case IDC_COPYSD_BitBtn3:
            ShowHelp();
            return true;
        case IDCANCEL: // the close box and Esc
            End(IDCANCEL);
            return true;
        default:
            return false;
        }
    }

    bool OnMessage(UINT message, WPARAM, LPARAM, INT_PTR&) override {
        if (message != kVolumesChanged) return false;
        fModel.VolumesChanged();
        Show();
        return true;
    }

    void OnDestroy() override {
        fWatch.reset(); // no more posts to this window
        DestroyButtonIcons(Handle(), {IDC_COPYSD_BitBtn1, IDC_COPYSD_BitBtn2, IDC_COPYSD_BitBtn3});
    }

    VolumeSource& fVolumes;
    TCopyFromSDModel fModel;
    std::unique_ptr<VolumeWatch> fWatch;
};
} // namespace

void ShowCopyFromSDDialog(HWND owner, TQor_Params& aParams, ReportStreamControl& aArch,
                          VolumeSource& aVolumes) {
    TfrmCopyFromSD dialog(aParams, aArch, aVolumes);
    dialog.ShowModal(owner);
}
