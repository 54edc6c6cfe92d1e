#pragma once
// Small helpers the Windows tray program's windows share: UTF-8 texts in and
// out of controls, icons at the size a window needs, the program's folder.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// UTF-8 (the core's texts) to UTF-16 (the wide API) and back.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The text of a dialog's control, and setting it.
std::string ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, std::string_view utf8);

// Fills a drop-down list with `entries` and selects `selected` (-1: none).
void FillCombo(HWND combo, const std::vector<std::string>& entries, int selected);

// The pixels of `px` at 96 dpi on the monitor that shows `window` (the
// system's dpi when the window is null or the system cannot tell).
int ScaleForWindow(HWND window, int px);

// An icon of this program's resources drawn for `pixels` × `pixels` (the
// nearest size the .ico holds, scaled when none fits). The caller destroys it.
HICON LoadIconPixels(int iconId, int pixels);

// Puts the icon `iconId` beside the caption of a dialog's push button (a
// button with a glyph), sized for the small icons of the window's monitor.
// The dialog keeps the icon until it is destroyed (DestroyButtonIcons).
void SetButtonIcon(HWND dialog, int buttonId, int iconId);
void DestroyButtonIcons(HWND dialog, std::initializer_list<int> buttonIds);

// The folder of the running program, with a trailing backslash.
std::wstring ProgramFolder();

// The program's version text: the four numbers of the file version in the
// version resource of `file`, joined by "." (1.3.2.0); the build's version
// when the file carries none.
std::string GetVersionText(const std::wstring& file);
std::string GetVersionText(); // of the running program

// "Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU ver." and the version.
std::string ApplicationTitle();
