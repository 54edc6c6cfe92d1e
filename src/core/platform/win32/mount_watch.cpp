// Mount changes on Windows: a volume's arrival and removal (a card put into
// a reader, a stick plugged in) reach a message-only window that a thread of
// the watch owns. A message-only window gets no broadcasts, so it registers
// for the volume device interface.
#include "platform/mount_watch.h"

#include "platform/system_thread.h"

#include <windows.h>

#include <dbt.h>

#include <future>

namespace {
// The device interface class of volumes (GUID_DEVINTERFACE_VOLUME).
constexpr GUID kVolumeInterface = {
    0x53F5630D, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
constexpr UINT kStopMessage = WM_APP + 1;
constexpr wchar_t kClassName[] = L"BrantovelMountWatch";
} // namespace

struct MountWatch::Impl {
    std::function<void()> OnChange;
    SystemThread Thread;
    DWORD ThreadId = 0;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_DEVICECHANGE) {
            auto* self = reinterpret_cast<Impl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) self->OnChange();
            return TRUE;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    void Run(std::promise<void>& started) {
        ThreadId = ::GetCurrentThreadId();
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue exists from here on
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kClassName;
        ::RegisterClassExW(&wc); // already registered by an earlier watch: fine
        HWND window = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        wc.hInstance, nullptr);
        HDEVNOTIFY notify = nullptr;
        if (window) {
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            DEV_BROADCAST_DEVICEINTERFACE_W filter{};
            filter.dbcc_size = sizeof filter;
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            filter.dbcc_classguid = kVolumeInterface;
            notify = ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        }
        started.set_value();
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.hwnd == nullptr && msg.message == kStopMessage) break;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (notify) ::UnregisterDeviceNotification(notify);
        if (window) ::DestroyWindow(window);
    }
};

MountWatch::MountWatch(std::function<void()> onChange) : impl_(std::make_unique<Impl>()) {
    impl_->OnChange = std::move(onChange);
    std::promise<void> started;
    auto ready = started.get_future();
    impl_->Thread = SystemThread([this, &started] { impl_->Run(started); });
    ready.wait();
}

MountWatch::~MountWatch() {
    ::PostThreadMessageW(impl_->ThreadId, kStopMessage, 0, 0);
    impl_->Thread.Join();
}
