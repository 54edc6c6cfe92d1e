/*
 * Reads and writes the Windows registry by text paths such as "HKLM\SOFTWARE\...", always in the
 * 32-bit view. Each call splits the path into a root handle and a UTF-16 subpath, opens the key
 * into a scoped Key that closes it, and then lists, reads, writes or deletes. Reading treats a
 * missing key as empty or absent. Writing opens with create, so a missing key is made. Failures
 * throw std::system_error carrying the Win32 code. The file also reports whether the process token
 * has the Administrators group enabled.
 */
#include "platform/system_registry.h"

#include "win32_error.h"

#include <windows.h>

#include <cstring>

namespace {

// The 32-bit view, which a 32-bit program sees without naming a view.
constexpr REGSAM kView = KEY_WOW64_32KEY;

// Owns one open key handle and closes it on scope exit, including when a later step throws.
struct Key {
    HKEY H = nullptr;
    ~Key() {
        if (H) ::RegCloseKey(H);
    }
};

// Splits "HKEY_LOCAL_MACHINE\SOFTWARE\..." into its root and the path below it.
HKEY SplitRoot(std::string_view keyPath, std::wstring& below) {
    // "HKCU\Software\X" splits into the root "HKCU" and the subpath "Software\X". A path with no
    // backslash gives an empty subpath, which opens the root key itself.
    const std::size_t slash = keyPath.find('\\');
    const std::string root(keyPath.substr(0, slash));
    below = slash == std::string_view::npos ? std::wstring() : Widen(std::string(keyPath.substr(slash + 1)));
    // Root names compare without regard to letter case, so "hklm" also selects HKEY_LOCAL_MACHINE.
    if (_stricmp(root.c_str(), "HKEY_LOCAL_MACHINE") == 0 || _stricmp(root.c_str(), "HKLM") == 0)
        return HKEY_LOCAL_MACHINE;
    if (_stricmp(root.c_str(), "HKEY_CURRENT_USER") == 0 || _stricmp(root.c_str(), "HKCU") == 0)
        return HKEY_CURRENT_USER;
    ThrowWin32Error(ERROR_BAD_PATHNAME, "unknown registry root in " + std::string(keyPath));
}

// Opens the key for reading; false when it is missing.
bool OpenForReading(std::string_view keyPath, Key& key) {
    std::wstring below;
    HKEY root = SplitRoot(keyPath, below);
    // KEY_READ together with the view flag, so reads see the same view as writes.
    const LSTATUS status = ::RegOpenKeyExW(root, below.c_str(), 0, KEY_READ | kView, &key.H);
    // Only a missing key counts as absent; access denied or any other status throws.
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) ThrowWin32Error(status, "cannot open registry key " + std::string(keyPath));
    return true;
}

// Opens or creates the key with full access.
LSTATUS OpenFull(std::string_view keyPath, Key& key) {
    std::wstring below;
    HKEY root = SplitRoot(keyPath, below);
    return ::RegCreateKeyExW(root, below.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | kView,
                             nullptr, &key.H, nullptr);
}

} // namespace

bool HasSystemRegistry() {
    return true;
}

// A key that did not exist is created by this check when the process is allowed to create it.
bool SystemRegistryKeyWritable(std::string_view keyPath) {
    Key key;
    return OpenFull(keyPath, key) == ERROR_SUCCESS;
}

std::vector<std::string> SystemRegistrySubkeys(std::string_view keyPath) {
    std::vector<std::string> names;
    Key key;
    if (!OpenForReading(keyPath, key)) return names;
    for (DWORD i = 0;; ++i) {
        // 255 characters plus the terminator is the registry's key-name limit, so ERROR_MORE_DATA
        // does not come up.
        wchar_t name[256]; // the longest key name
        DWORD length = 256;
        // On return, length holds the name's character count without the terminator, which is why
        // the name is copied as (name, length).
        const LSTATUS status = ::RegEnumKeyExW(key.H, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS)
            ThrowWin32Error(status, "cannot list the keys of " + std::string(keyPath));
        names.push_back(Narrow(std::wstring(name, length)));
    }
    return names;
}

std::vector<std::string> SystemRegistryValueNames(std::string_view keyPath) {
    std::vector<std::string> names;
    Key key;
    if (!OpenForReading(keyPath, key)) return names;
    for (DWORD i = 0;; ++i) {
        // 16383 characters plus the terminator is the limit for value names.
        wchar_t name[16384]; // the longest value name
        DWORD length = 16384;
        const LSTATUS status = ::RegEnumValueW(key.H, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS)
            ThrowWin32Error(status, "cannot list the values of " + std::string(keyPath));
        names.push_back(Narrow(std::wstring(name, length)));
    }
    return names;
}

std::optional<SystemRegistryValue> SystemRegistryRead(std::string_view keyPath, std::string_view name) {
    Key key;
    if (!OpenForReading(keyPath, key)) return std::nullopt;
    const std::wstring wideName = Widen(std::string(name));
    SystemRegistryValue value;
    for (;;) {
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(value.Data.size());
        // The first pass sends a null buffer and learns the size. If the size is 12, the buffer is
        // resized to 12 and the query repeats; if the value grew to 20 in between, ERROR_MORE_DATA
        // reports 20 and the loop resizes again.
        const LSTATUS status = ::RegQueryValueExW(key.H, wideName.c_str(), nullptr, &type,
                                                  value.Data.empty() ? nullptr : value.Data.data(), &size);
        // A missing value gives nullopt, just as a missing key does.
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && value.Data.empty() && size != 0)) {
            value.Data.resize(size); // the value may grow between the two calls: ask again
            continue;
        }
        if (status != ERROR_SUCCESS)
            ThrowWin32Error(status, "cannot read " + std::string(keyPath) + "\\" + std::string(name));
        value.Type = type;
        // size now holds the bytes actually written, which can be fewer than the buffer after a
        // retry. A value that is empty from the start returns on the first pass with empty Data.
        value.Data.resize(size);
        return value;
    }
}

void SystemRegistryWrite(std::string_view keyPath, std::string_view name, const SystemRegistryValue& value) {
    Key key;
    LSTATUS status = OpenFull(keyPath, key);
    if (status != ERROR_SUCCESS) ThrowWin32Error(status, "cannot open registry key " + std::string(keyPath));
    // value.Type is passed through unchecked, so Data must already be laid out for that type, for
    // example a terminated UTF-16 string for REG_SZ.
    status = ::RegSetValueExW(key.H, Widen(std::string(name)).c_str(), 0, value.Type, value.Data.data(),
                              static_cast<DWORD>(value.Data.size()));
    if (status != ERROR_SUCCESS)
        ThrowWin32Error(status, "cannot write " + std::string(keyPath) + "\\" + std::string(name));
}

bool SystemRegistryDelete(std::string_view keyPath, std::string_view name) {
    Key key;
    LSTATUS status = OpenFull(keyPath, key);
    if (status != ERROR_SUCCESS) ThrowWin32Error(status, "cannot open registry key " + std::string(keyPath));
    status = ::RegDeleteValueW(key.H, Widen(std::string(name)).c_str());
    // A value that is not there gives false, so a repeated delete is not an error. Its key,
    // however, is created by OpenFull.
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS)
        ThrowWin32Error(status, "cannot delete " + std::string(keyPath) + "\\" + std::string(name));
    return true;
}

bool IsProcessAdministrator() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    bool result = false;
    DWORD size = 0;
    // The first call only asks for the size; it is expected to fail with ERROR_INSUFFICIENT_BUFFER
    // and anything else leaves the result false.
    if (!::GetTokenInformation(token, TokenGroups, nullptr, 0, &size) &&
        ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        std::vector<std::uint8_t> buffer(size, 0);
        auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
        SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
        PSID administrators = nullptr;
        if (::GetTokenInformation(token, TokenGroups, groups, size, &size) &&
            ::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                       0, 0, 0, 0, 0, 0, &administrators)) {
            for (DWORD i = 0; i < groups->GroupCount; ++i) {
                if (::EqualSid(groups->Groups[i].Sid, administrators) &&
                    (groups->Groups[i].Attributes & SE_GROUP_ENABLED) != 0) {
                    result = true;
                    break;
                }
            }
            ::FreeSid(administrators);
        }
    }
    ::CloseHandle(token);
    // Any failed step gives false rather than an error.
    return result;
}
