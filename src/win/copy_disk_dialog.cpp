/*
 * Runs the modal copy-disk dialog over TCopyDiskModel, which holds the chosen printer, disk and
 * target and performs the copy. The combos show the model's lists and selections. A new printer
 * choice refills the disk list. The browse button puts a shell-chosen folder into the model and
 * shows the resulting Target. "Ok" first takes the edit's text as the target, then runs one copy
 * with a progress interface and closes. BrowseForFolder is also offered to other code; its
 * callback centres the shell browser on the owner's monitor.
 */
#include "copy_disk_dialog.h"

#include "host/help_contexts.h"
#include "resource_ids.h"
#include "tools/CopyDisk_model.h"
#include "win_dialog.h"
#include "win_support.h"
#include "win_user_interface.h"

#include <commctrl.h>
#include <shlobj.h>

#include <exception>
#include <string>

namespace {
// `data` is the owner window that BrowseForFolder puts in lParam. Every other browser message is
// ignored, and 0 is returned in all cases.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
    if (message != BFFM_INITIALIZED) return 0;
    // Centred on the monitor that shows the owner.
    const HMONITOR monitor = ::MonitorFromWindow(reinterpret_cast<HWND>(data), MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    RECT box{};
    // Worked example: a work area 0..1920 wide and a 600-pixel browser give left = (1920 - 600) /
    // 2 = 660. If either call fails, the browser stays where the shell put it.
    if (::GetMonitorInfoW(monitor, &info) && ::GetWindowRect(browser, &box)) {
        const int width = box.right - box.left;
        const int height = box.bottom - box.top;
        const RECT& area = info.rcWork;
        ::SetWindowPos(browser, nullptr, area.left + (area.right - area.left - width) / 2,
                       area.top + (area.bottom - area.top - height) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

class TfrmCopyDisk final : public TWinDialog {
  public:
    TfrmCopyDisk(TQor_Params& aParams, ReportStreamControl& aArch)
        : TWinDialog(IDD_COPY_DISK, kHelpCopyDisk), fModel(aParams, aArch) {}

  private:
    void OnInit() override {
        FillCombo(Item(IDC_COPYDISK_cbxFiscalDevice), fModel.Printers(), fModel.SelectedPrinter());
        FillDisks();
        const std::wstring cue = Wide(kCopyDiskTargetCue);
        ::SendDlgItemMessageW(Handle(), IDC_COPYDISK_edDo, EM_SETCUEBANNER, TRUE,
                              reinterpret_cast<LPARAM>(cue.c_str()));
        SetButtonIcon(Handle(), IDC_COPYDISK_BitBtn1, IDI_MENU_HELP);
    }

    void FillDisks() { FillCombo(Item(IDC_COPYDISK_cbxDisc), fModel.Disks(), fModel.SelectedDisk()); }

    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, and that -1 is passed on to the
    // model as is.
    int Selection(int id) const {
        return static_cast<int>(::SendDlgItemMessageW(Handle(), id, CB_GETCURSEL, 0, 0));
    }

    bool OnCommand(int id, int code) override {
        switch (id) {
        case IDC_COPYDISK_cbxFiscalDevice:
            if (code == CBN_SELCHANGE) {
                // cbxFiscalDeviceChange: the disks of another printer.
                const int listedFor = fModel.SelectedPrinter();
                const int index = Selection(id);
                fModel.SelectPrinter(index);
                if (index != listedFor) FillDisks();
            }
            return true;
        case IDC_COPYDISK_cbxDisc:
            if (code == CBN_SELCHANGE) fModel.SelectDisk(Selection(id));
            return true;
        case IDC_COPYDISK_SpeedButton1: {
            const std::wstring folder = BrowseForFolder(Handle(), Wide(kCopyDiskBrowseTitle));
            // Empty means cancelled or no file-system path; the target stays as it was.
            if (folder.empty()) return true;
            fModel.SetChosenFolder(Utf8(folder));
            // The edit shows the model's Target as SetChosenFolder left it, not the raw folder.
            SetItemText(Handle(), IDC_COPYDISK_edDo, fModel.Target);
            return true;
        }
        case IDOK:
            Button1Click();
            return true;
        case IDCANCEL:
            End(IDCANCEL);
            return true;
        case IDC_COPYDISK_BitBtn1:
            ShowHelp();
            return true;
        default:
            return false;
        }
    }

    // "Ok" closes after one copy attempt, whatever its outcome.
    void Button1Click() {
        // The edit's current text wins over anything set by browsing, so a typed path is the one
        // copied.
        fModel.Target = ItemText(Handle(), IDC_COPYDISK_edDo);
        // With no source folder there is nothing to copy, yet the dialog still ends with IDOK.
        if (!fModel.SourceFolder().empty()) {
            TWinUserInterface ui(Handle());
            try {
                fModel.Accept(ui);
            } catch (const std::exception& e) {
                // The progress display is ended before the message box, so the error is not shown
                // under it.
                ui.EndProgress();
                ShowStandardError(Handle(), e.what());
            }
        }
        End(IDOK);
    }

    void OnDestroy() override { DestroyButtonIcons(Handle(), {IDC_COPYDISK_BitBtn1}); }

    TCopyDiskModel fModel;
};
} // namespace

std::wstring BrowseForFolder(HWND owner, const std::wstring& title) {
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.pidlRoot = nullptr; // the whole shell namespace from the desktop
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    browse.lpfn = &BrowseCallback;
    browse.lParam = reinterpret_cast<LPARAM>(owner);
    // Critical-error prompts (a drive without a medium) are suppressed only while the browser is
    // open; the old mode is restored right after.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&browse);
    ::SetErrorMode(oldMode);
    if (!chosen) return {};
    // 32768 wide characters is the longest path Windows allows; the string is cut at the first
    // null below.
    std::wstring path(32768, L'\0');
    const bool ok =
        ::SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
    ::CoTaskMemFree(chosen);
    if (!ok) return {};
    path.resize(wcslen(path.c_str()));
    return path;
}

void ShowCopyDiskDialog(HWND owner, TQor_Params& aParams, ReportStreamControl& aArch) {
    TfrmCopyDisk dialog(aParams, aArch);
    dialog.ShowModal(owner);
}
