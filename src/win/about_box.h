#pragma once
// "Informacje": what the program is, its version, the maker's copyright line
// and a link to the maker's web page. A fresh box at every opening.
#include <windows.h>

void ShowAboutBox(HWND owner);
