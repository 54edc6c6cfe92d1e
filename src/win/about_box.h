#pragma once
// "Informacje": what the program is, its version, the maker's copyright line
// and a link to the maker's web page. A fresh box at every opening.
#include <windows.h>

inline constexpr const char* kCopyrightLine = "Copyright © 2011–2026 Kelvostra sp. z o.o.";
inline constexpr const char* kWebAddress = "https://www.kelvostra.example/brantovel";

void ShowAboutBox(HWND owner);
