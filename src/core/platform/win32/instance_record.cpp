/*
 * Counts the running instances of the program in a named 8-byte section backed by the paging file.
 * The section holds the latest window handle and the count. CheckPreviousInstance creates the
 * section, or opens it when it exists. It returns true when this process should not go on, after
 * bringing the recorded window forward. The destructor takes this process back out of the count
 * only if it was counted, then unmaps and closes. InstanceRecordHeld reads the count without
 * changing it.
 */
#include "platform/instance_record.h"

#include "win32_error.h"

#include <windows.h>

namespace {
constexpr DWORD kRecordSize = 8;

struct Record {
    std::uint32_t WindowHandle; // 32 bits of a window handle are its whole value
    std::int32_t InstanceCount;
};
// Views are mapped with kRecordSize bytes, so the struct must fill exactly that.
static_assert(sizeof(Record) == kRecordSize);
} // namespace

struct TInstanceRecord::Impl {
    HANDLE Section = nullptr;
    Record* View = nullptr;
    std::wstring Name;
    // True from the start; cleared when this process is refused, so that its
    // end does not uncount an instance it never counted.
    bool Counted = true;
    bool Checked = false;

    void Map() {
        View = static_cast<Record*>(::MapViewOfFile(Section, FILE_MAP_ALL_ACCESS, 0, 0, kRecordSize));
        if (!View) ThrowLastWin32Error("cannot map the instance record");
    }
};

TInstanceRecord::TInstanceRecord() : impl_(std::make_unique<Impl>()) {}

TInstanceRecord::~TInstanceRecord() {
    Impl& r = *impl_;
    // Checked stays false when CheckPreviousInstance never ran, so there is nothing to uncount.
    if (r.Checked && r.Counted && r.Section) {
        // With no view held, the section is mapped again so that the decrement can still happen.
        if (!r.View)
            r.View = static_cast<Record*>(::MapViewOfFile(r.Section, FILE_MAP_ALL_ACCESS, 0, 0, kRecordSize));
        if (r.View) ::InterlockedDecrement(reinterpret_cast<volatile LONG*>(&r.View->InstanceCount));
    }
    if (r.View) ::UnmapViewOfFile(r.View);
    if (r.Section) ::CloseHandle(r.Section);
}

bool TInstanceRecord::CheckPreviousInstance(std::uintptr_t windowHandle, std::string_view key, int limit,
                                            const std::filesystem::path&) {
    Impl& r = *impl_;
    r.Checked = true;
    r.Name = Widen(InstanceRecordName(key));
    // Backed by the paging file, visible to the whole session under its name.
    HANDLE created =
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kRecordSize, r.Name.c_str());
    if (!created) ThrowLastWin32Error("cannot create the instance record");
    // After a successful create, ERROR_ALREADY_EXISTS tells that another process made the section
    // first. Otherwise this process is the first instance.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        r.Section = created;
        r.Map();
        r.View->WindowHandle = static_cast<std::uint32_t>(windowHandle);
        r.View->InstanceCount = 1;
        return false;
    }
    ::CloseHandle(created);
    r.Section = ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, r.Name.c_str());
    if (!r.Section) {
        r.Counted = false; // refused: nothing of ours to uncount at the end
        return true;
    }
    r.Map();
    // With limit 1 and a count of 1, the check fails and this process is refused. With limit 2, it
    // is counted as the second instance.
    if (r.View->InstanceCount < limit) {
        r.View->WindowHandle = static_cast<std::uint32_t>(windowHandle);
        ::InterlockedIncrement(reinterpret_cast<volatile LONG*>(&r.View->InstanceCount));
        return false;
    }
    r.Counted = false;
    // A stored handle of zero means no window was recorded, so nothing is brought forward.
    if (HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(r.View->WindowHandle))) {
        if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
        ::SetForegroundWindow(window);
    }
    return true;
}

std::filesystem::path DefaultInstanceFolder() {
    return std::filesystem::temp_directory_path(); // unused: the record is session-wide
}

void EnsurePrivateFolder(const std::filesystem::path&) {} // the record needs no folder here

bool InstanceRecordHeld(std::string_view key, const std::filesystem::path&) {
    HANDLE section = ::OpenFileMappingW(FILE_MAP_READ, FALSE, Widen(InstanceRecordName(key)).c_str());
    if (!section) {
        // A missing section means no process holds it, so the answer is false. Other errors throw.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return false;
        ThrowLastWin32Error("cannot open the instance record");
    }
    const auto* view = static_cast<const Record*>(::MapViewOfFile(section, FILE_MAP_READ, 0, 0, kRecordSize));
    if (!view) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(section);
        ::SetLastError(error);
        ThrowLastWin32Error("cannot map the instance record");
    }
    const bool held = view->InstanceCount > 0;
    ::UnmapViewOfFile(view);
    ::CloseHandle(section);
    return held;
}
