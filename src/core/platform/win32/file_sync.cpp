// Durable files on Windows: FlushFileBuffers for the contents and
// MoveFileExW with MOVEFILE_WRITE_THROUGH, which returns only once the rename
// is on the disk, for the replacement. NTFS journals its folders, so a folder
// has nothing of its own to flush.
#include "platform/file_sync.h"

#include "platform/atomic_write_names.h"
#include "win32_error.h"

#include <windows.h>

#include <string>

namespace {

struct Handle {
    HANDLE H;
    explicit Handle(HANDLE h) : H(h) {}
    ~Handle() {
        if (H != INVALID_HANDLE_VALUE) ::CloseHandle(H);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

} // namespace

void ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content) {
    const std::filesystem::path temp = AtomicWriteTemporaryName(target);
    {
        Handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
        if (file.H == INVALID_HANDLE_VALUE) ThrowLastWin32Error("cannot create " + temp.string());
        try {
            while (!content.empty()) {
                const DWORD chunk =
                    content.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(content.size());
                DWORD written = 0;
                if (!::WriteFile(file.H, content.data(), chunk, &written, nullptr))
                    ThrowLastWin32Error("cannot write " + temp.string());
                content.remove_prefix(written);
            }
            if (!::FlushFileBuffers(file.H)) ThrowLastWin32Error("cannot flush " + temp.string());
        } catch (...) {
            ::CloseHandle(file.H);
            file.H = INVALID_HANDLE_VALUE;
            ::DeleteFileW(temp.c_str());
            throw;
        }
    }
    if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        ThrowWin32Error(error, "cannot replace " + target.string());
    }
}

void FlushFile(const std::filesystem::path& path) {
    // Flushing needs write access; sharing lets a reader keep the file open.
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.H == INVALID_HANDLE_VALUE) ThrowLastWin32Error("cannot open for flushing " + path.string());
    if (!::FlushFileBuffers(file.H)) ThrowLastWin32Error("cannot flush " + path.string());
}

void FlushFolder(const std::filesystem::path& path) {
    // Nothing to flush (see above), but a missing folder is still an error.
    const DWORD attributes = ::GetFileAttributesW((path.empty() ? std::filesystem::path(".") : path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        ThrowWin32Error(attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_DIRECTORY,
                        "cannot flush folder " + path.string());
}
