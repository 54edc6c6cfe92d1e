#include "platform/folder_delete.h"

#include "win32_error.h"

#include <windows.h>

#include <shellapi.h>

#include <filesystem>

bool DeleteFolderForGood(const std::string& folder) {
    std::error_code ec;
    // The shell wants a full path with backslashes, in a list ended by two NULs.
    std::wstring path = std::filesystem::absolute(std::filesystem::path(Widen(folder)), ec).wstring();
    if (ec || path.empty()) return false;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    path.push_back(L'\0'); // the second NUL: c_str() adds the first
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = path.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI; // 0x0614
    return ::SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}
