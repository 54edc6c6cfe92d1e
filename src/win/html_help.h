#pragma once
// The help file "Brantovel.chm" in the program's folder, opened at its table
// of contents or at the page of a dialog's context (3 settings, 4 copy disk,
// 5 copy SD card; host/help_contexts.h). The HTML Help viewer (hhctrl.ocx) is loaded only when help is asked
// for; when the file or the viewer is missing nothing happens.
#include <windows.h>

#include <string>

class THtmlHelp {
  public:
    // The help file beside the running program.
    THtmlHelp();
    explicit THtmlHelp(std::wstring file) : file_(std::move(file)) {}

    const std::wstring& File() const { return file_; }

    // Each returns whether the viewer opened; false (and nothing shown) when
    // the file or the viewer is missing.
    bool ShowContents(HWND owner) const;
    bool ShowContext(HWND owner, int context) const;

  private:
    // Opens `target` (the file, or a page inside it) if the file is there.
    bool Call(HWND owner, const std::wstring& target, UINT command, DWORD_PTR data) const;
    std::wstring file_;
};

// The help of the running program.
const THtmlHelp& ApplicationHelp();
