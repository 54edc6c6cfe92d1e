/*
 * Turns Win32 error codes into readable text and std::system_error exceptions, and converts
 * between UTF-8 strings and the UTF-16 strings of the wide API. Each conversion calls the system
 * twice: once to size the output and once to fill it.
 */
#include "win32_error.h"

std::string Win32ErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
    // buffer, hence the cast of &buffer and the LocalFree below.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer) ::LocalFree(buffer);
    // System messages end in "\r\n", and sometimes a space before it; these are trimmed away.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // A code with no system message still yields text, such as "Windows error 12345".
    if (text.empty()) return "Windows error " + std::to_string(code);
    return Narrow(text);
}

void ThrowWin32Error(DWORD code, const std::string& what) {
    // The system category's what() appends the code's message to `what`.
    throw std::system_error(static_cast<int>(code), std::system_category(), what);
}

std::wstring Widen(const std::string& utf8) {
    // An empty input returns early, because the size query for zero bytes would fail.
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                        nullptr, nullptr);
    // The first call gave the exact length n without a terminator, so the second call fills the
    // string in place.
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}
