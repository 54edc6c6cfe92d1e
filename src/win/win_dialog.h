#pragma once
// A modal dialog from a dialog template of the program's resources, with the
// hooks the program's dialogs need: red labels, a help context opened by the
// help button and F1, and the one dialog that is open (a second start of the
// program or a click on the tray icon brings it forward).
#include <windows.h>

#include <set>

class TWinDialog {
  public:
    TWinDialog(const TWinDialog&) = delete;
    TWinDialog& operator=(const TWinDialog&) = delete;

    // Shows the dialog and returns the result it ended with (IDOK, IDCANCEL).
    INT_PTR ShowModal(HWND owner);

    // The program's modal dialog that is open now, if any.
    static HWND Current();

  protected:
    TWinDialog(int templateId, int helpContext) : templateId_(templateId), helpContext_(helpContext) {}
    virtual ~TWinDialog() = default;

    virtual void OnInit() {}
    // The control that has the focus when the dialog opens; 0: the first of
    // the tab order.
    virtual int InitialFocus() const { return 0; }
    // A command of a control; true when handled.
    virtual bool OnCommand(int id, int code) = 0;
    // Any other message; true when handled (the result in `result`).
    virtual bool OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }
    virtual void OnDestroy() {}

    HWND Handle() const { return handle_; }
    HWND Item(int id) const { return ::GetDlgItem(handle_, id); }
    void End(INT_PTR result) { ::EndDialog(handle_, result); }
    // Shows the label `id` in red, or in the normal text colour.
    void SetRed(int id, bool red);
    // Opens the dialog's help context.
    void ShowHelp() const;

  private:
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    int templateId_;
    int helpContext_;
    HWND handle_ = nullptr;
    HWND previous_ = nullptr; // the dialog that was current before this one
    std::set<int> red_;
};
