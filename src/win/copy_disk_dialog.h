#pragma once
// "Kopiuj dysk": copies one stored disk of the archive to a drive or folder,
// over the copy disk model (TCopyDiskModel).
#include <windows.h>

#include <string>

class ReportStreamControl;
class TQor_Params;

void ShowCopyDiskDialog(HWND owner, TQor_Params& aParams, ReportStreamControl& aArch);

// The shell's folder browser with `title`: only file-system folders, the
// resizable style without a new-folder button, centred on the monitor of
// `owner`; critical-error prompts (a drive without medium) are suppressed
// while it is open. The chosen folder, or empty when cancelled.
std::wstring BrowseForFolder(HWND owner, const std::wstring& title);
