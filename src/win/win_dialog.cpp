/*
 * Runs a modal dialog from a resource template and hands its messages to the virtual hooks of the
 * TWinDialog object that asked for it. ShowModal passes the object's address as the creation
 * parameter. Proc stores it in the window's DWLP_USER slot at WM_INITDIALOG and reads it back for
 * every later message. A file-wide handle tracks the innermost open dialog: each dialog saves the
 * one before it and puts it back at WM_DESTROY.
 */
#include "win_dialog.h"

#include "html_help.h"

namespace {
// Null while none of these dialogs is open.
HWND gCurrent = nullptr;
} // namespace

HWND TWinDialog::Current() {
    return gCurrent;
}

INT_PTR TWinDialog::ShowModal(HWND owner) {
    // Returns once End has called EndDialog, with the value that was passed to End.
    return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner,
                             &TWinDialog::Proc, reinterpret_cast<LPARAM>(this));
}

void TWinDialog::SetRed(int id, bool red) {
    if (red)
        red_.insert(id);
    else
        red_.erase(id);
    ::InvalidateRect(Item(id), nullptr, TRUE);
}

void TWinDialog::ShowHelp() const {
    ApplicationHelp().ShowContext(handle_, helpContext_);
}

INT_PTR CALLBACK TWinDialog::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<TWinDialog*>(lParam);
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        // Set before OnInit so that Item and Handle already work inside it.
        self->handle_ = dialog;
        self->previous_ = gCurrent;
        gCurrent = dialog;
        self->OnInit();
        if (const int id = self->InitialFocus()) {
            // As a tab to it would: a button becomes the default one.
            ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, id)), TRUE);
            // FALSE means the focus was set here, so the dialog manager must not move it.
            return FALSE;
        }
        // The first control of the tab order gets the focus.
        return TRUE;
    }
    // Messages that come before WM_INITDIALOG, or after WM_DESTROY has cleared the slot, find null
    // and get default handling.
    auto* self = reinterpret_cast<TWinDialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    switch (message) {
    case WM_COMMAND:
        return self->OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_HELP:
        self->ShowHelp();
        return TRUE;
    case WM_CTLCOLORSTATIC: {
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (!self->red_.count(id)) break;
        const HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, RGB(255, 0, 0));
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DESTROY:
        self->OnDestroy();
        gCurrent = self->previous_;
        ::SetWindowLongPtrW(dialog, DWLP_USER, 0);
        return FALSE;
    default:
        break;
    }
    INT_PTR result = 0;
    // The handled result goes in DWLP_MSGRESULT, because the procedure's own return value only
    // says whether it handled the message.
    if (self->OnMessage(message, wParam, lParam, result)) {
        ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
        return TRUE;
    }
    return FALSE;
}
