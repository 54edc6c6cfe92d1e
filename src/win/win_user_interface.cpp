/*
 * Shows the core's messages, questions and copy progress with Win32 windows. The first Progress or
 * CopyProgress call creates a modeless progress dialog and disables its owner. EndProgress, which
 * the destructor also runs, re-enables the owner and destroys the dialog. Every progress call
 * pumps pending messages through ProcessEvents; that is where a click on Cancel sets cancelled_,
 * which is reported as a false return. A WM_QUIT met while pumping stops the pump and is posted
 * again when the object goes away.
 */
#include "win_user_interface.h"

#include "resource_ids.h"
#include "win_support.h"

#include <commctrl.h>

#include <cstdio>

namespace {
std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    // Decimal megabytes with one digit: 1 500 000 bytes gives "1.5".
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1'000'000.0);
    return text;
}
} // namespace

void ShowStandardError(HWND owner, const std::string& text) {
    ::MessageBoxW(owner, Wide(text).c_str(), Wide(ApplicationTitle()).c_str(), MB_ICONERROR | MB_OK);
}

TWinUserInterface::~TWinUserInterface() {
    EndProgress();
    if (quitSeen_) ::PostQuitMessage(quitCode_);
}

void TWinUserInterface::ShowError(const std::string& text) {
    // While the progress dialog is open it owns the box, so the box comes up above it and not
    // behind the disabled owner.
    ShowStandardError(progress_ ? progress_ : owner_, text);
}

bool TWinUserInterface::Confirm(const std::string& text) {
    // MB_DEFBUTTON2 makes "No" the default, so pressing Enter does not confirm.
    return ::MessageBoxW(progress_ ? progress_ : owner_, Wide(text).c_str(), Wide(ApplicationTitle()).c_str(),
                         MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

INT_PTR CALLBACK TWinUserInterface::ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The bar's range of 0..1000 lets positions be given in tenths of a percent.
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        ::SendDlgItemMessageW(dialog, IDC_PROGRESS_Bar, PBM_SETRANGE32, 0, 1000);
        return TRUE;
    }
    auto* self = reinterpret_cast<TWinUserInterface*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    // Cancel is disabled after the first click. The label keeps its stopping text because Progress
    // no longer overwrites it once cancelled_ is set.
    if (self && message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        // Looked at between two files.
        self->cancelled_ = true;
        ::SetDlgItemTextW(dialog, IDC_PROGRESS_File, L"Przerywanie kopiowania...");
        ::EnableWindow(::GetDlgItem(dialog, IDCANCEL), FALSE);
        return TRUE;
    }
    return FALSE;
}

void TWinUserInterface::ShowProgress() {
    // Called at every progress step; only the first call creates the window.
    if (progress_) return;
    cancelled_ = false;
    progress_ = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_COPY_PROGRESS), owner_,
                                     &TWinUserInterface::ProgressProc, reinterpret_cast<LPARAM>(this));
    if (!progress_) return;
    ::SetWindowTextW(progress_, Wide(ApplicationTitle()).c_str());
    // Recorded so that EndProgress re-enables only an owner that was enabled before.
    ownerWasEnabled_ = owner_ && ::IsWindowEnabled(owner_);
    if (ownerWasEnabled_) ::EnableWindow(owner_, FALSE);
    ::ShowWindow(progress_, SW_SHOW);
}

void TWinUserInterface::EndProgress() {
    if (!progress_) return;
    if (ownerWasEnabled_) ::EnableWindow(owner_, TRUE);
    ::DestroyWindow(progress_);
    progress_ = nullptr;
    if (owner_) ::SetForegroundWindow(owner_);
}

void TWinUserInterface::ProcessEvents() {
    MSG msg;
    // Stops at the first WM_QUIT and takes no more messages after it until the object ends.
    while (!quitSeen_ && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Passed on when this interface ends, so the program still ends.
            quitSeen_ = true;
            quitCode_ = static_cast<int>(msg.wParam);
            break;
        }
        // IsDialogMessageW gives the modeless dialog its keyboard handling, such as Tab and Esc.
        if (progress_ && ::IsDialogMessageW(progress_, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool TWinUserInterface::Progress(const std::string& what, std::uint64_t done, std::uint64_t total) {
    ShowProgress();
    if (progress_) {
        if (!cancelled_) SetItemText(progress_, IDC_PROGRESS_File, what);
        ::SendDlgItemMessageW(progress_, IDC_PROGRESS_Bar, PBM_SETPOS,
                              total ? static_cast<WPARAM>(done * 1000 / total) : 0, 0);
    }
    ProcessEvents();
    return !cancelled_;
}

bool TWinUserInterface::CopyProgress(const CopyProgressInfo& p) {
    ShowProgress();
    if (progress_) {
        if (!cancelled_) SetItemText(progress_, IDC_PROGRESS_File, p.File);
        std::string counts = "Pliki: " + std::to_string(p.FilesDone) + " z " + std::to_string(p.FilesTotal);
        if (p.BytesTotal) counts += ", " + Megabytes(p.BytesDone) + " z " + Megabytes(p.BytesTotal) + " MB";
        SetItemText(progress_, IDC_PROGRESS_Counts, counts);
        // Bytes set the bar when they are known: 250 of 1000 bytes gives 250 per mille. Without
        // bytes, 3 of 12 files also gives 250.
        const std::uint64_t permille = p.BytesTotal ? p.BytesDone * 1000 / p.BytesTotal
                                                    : (p.FilesTotal ? p.FilesDone * 1000 / p.FilesTotal : 0);
        ::SendDlgItemMessageW(progress_, IDC_PROGRESS_Bar, PBM_SETPOS, static_cast<WPARAM>(permille), 0);
    }
    ProcessEvents();
    return !cancelled_;
}
