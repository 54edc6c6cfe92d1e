// brantovel.exe: the Windows tray program. One instance per session: a second
// start brings the running one's menu forward and ends.
#include "platform/instance_record.h"
#include "tray_window.h"
#include "win_user_interface.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <exception>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // The shell's folder browser needs a single-threaded apartment.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_LINK_CLASS | ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);

    int exitCode = 0;
    try {
        // Released after the tray window is gone (declared first).
        TInstanceRecord instanceRecord;
        TTrayWindow tray(instance);
        if (instanceRecord.CheckPreviousInstance(reinterpret_cast<std::uintptr_t>(tray.Handle()),
                                                 kSingleInstanceKey, 1, {})) {
            TTrayWindow::AskRunningInstance(tray.Handle());
        } else if (tray.Start()) {
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            exitCode = static_cast<int>(msg.wParam);
        }
    } catch (const std::exception& e) {
        ShowStandardError(nullptr, e.what());
        exitCode = 1;
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return exitCode;
}
