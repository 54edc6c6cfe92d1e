/*
 * Runs the watch window's message loop on a thread of its own. The constructor starts the thread
 * and waits until the window and its device notification are registered. The window procedure
 * turns device change messages into onChange calls, finding its owner through the window's user
 * data. The destructor posts a thread message that ends the loop, then joins.
 */
#include "device_interface_window.h"

#include <dbt.h>

#include <future>

namespace {
// A thread message in the application range, told apart from window messages by its null hwnd.
constexpr UINT kStopMessage = WM_APP + 1;
} // namespace

DeviceInterfaceWindow::DeviceInterfaceWindow(const GUID& interfaceClass, const wchar_t* className,
                                             bool nodesChanged, std::function<void()> onChange)
    : onChange_(std::move(onChange)), nodesChanged_(nodesChanged) {
    std::promise<void> started;
    auto ready = started.get_future();
    thread_ = SystemThread(
        [this, interfaceClass, className, &started] { Run(interfaceClass, className, started); });
    // Waiting keeps `started` alive for the thread's reference and makes sure threadId_ is set
    // before the destructor can post to it.
    ready.wait();
}

DeviceInterfaceWindow::~DeviceInterfaceWindow() {
    ::PostThreadMessageW(threadId_, kStopMessage, 0, 0);
    thread_.Join();
}

LRESULT CALLBACK DeviceInterfaceWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE) {
        auto* self = reinterpret_cast<DeviceInterfaceWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE ||
                     (self->nodesChanged_ && wParam == DBT_DEVNODES_CHANGED)))
            self->onChange_();
        return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void DeviceInterfaceWindow::Run(const GUID& interfaceClass, const wchar_t* className,
                                std::promise<void>& started) {
    threadId_ = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue exists from here on
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    ::RegisterClassExW(&wc); // already registered by an earlier watch: fine
    HWND window =
        ::CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    HDEVNOTIFY notify = nullptr;
    if (window) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = interfaceClass;
        notify = ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    // Set even when no window could be made, so the constructor never hangs; the watch then
    // reports nothing.
    started.set_value(); // the owner returns only once changes are registered for
    // GetMessage returns 0 on WM_QUIT and -1 on error, both ending the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == kStopMessage) break;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (notify) ::UnregisterDeviceNotification(notify);
    if (window) ::DestroyWindow(window);
}
