#pragma once
// Windows error codes as texts and exceptions, shared by the Win32 backends.
#include <windows.h>

#include <string>
#include <system_error>

// The system's message for a GetLastError code, without its line break.
std::string Win32ErrorText(DWORD code);

// A std::system_error in the system category carrying `code` and "what: text".
[[noreturn]] void ThrowWin32Error(DWORD code, const std::string& what);
[[noreturn]] inline void ThrowLastWin32Error(const std::string& what) {
    ThrowWin32Error(::GetLastError(), what);
}

// UTF-8 to UTF-16 and back (texts in memory are UTF-8; the wide API takes UTF-16).
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
