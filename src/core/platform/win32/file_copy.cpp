// CopyFileW copies in the file system where it can, and keeps the attributes.
#include "platform/file_copy.h"

#include "win32_error.h"

#include <windows.h>

std::uint64_t CopyRegularFile(const std::string& from, const std::string& to) {
    const std::wstring source = Widen(from), target = Widen(to);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &info))
        ThrowLastWin32Error("cannot open " + from);
    if (info.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT))
        ThrowWin32Error(ERROR_INVALID_PARAMETER, from + " is not a regular file");
    // A read-only target of an earlier copy would refuse to be replaced.
    const DWORD existing = ::GetFileAttributesW(target.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(target.c_str(), existing & ~FILE_ATTRIBUTE_READONLY);
    if (!::CopyFileW(source.c_str(), target.c_str(), FALSE))
        ThrowLastWin32Error("cannot copy " + from + " to " + to);
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}
