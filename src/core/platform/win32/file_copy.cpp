#include "platform/file_copy.h"

#include "win32_error.h"

#include <windows.h>

std::uint64_t CopyRegularFile(const std::string& from, const std::string& to) {
    const std::wstring source = Widen(from);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &info))
        ThrowLastWin32Error("cannot open " + from);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        ThrowWin32Error(ERROR_DIRECTORY, from + " is not a file");
    // CopyFileExW keeps the attributes and replaces an existing target.
    if (!::CopyFileExW(source.c_str(), Widen(to).c_str(), nullptr, nullptr, nullptr, 0))
        ThrowLastWin32Error("cannot copy " + from);
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}
