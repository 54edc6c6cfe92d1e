#pragma once
// A message-only window on a thread of its own that calls `onChange` when a
// device of one interface class arrives or is removed. A message-only window
// gets no broadcasts, so it registers for the interface; the broadcast
// DBT_DEVNODES_CHANGED is taken too where it arrives and `nodesChanged` asks
// for it. The device and mount watches share it.
#include "platform/system_thread.h"

#include <windows.h>

#include <functional>
#include <future>

class DeviceInterfaceWindow {
  public:
    DeviceInterfaceWindow(const GUID& interfaceClass, const wchar_t* className, bool nodesChanged,
                          std::function<void()> onChange);
    ~DeviceInterfaceWindow();
    DeviceInterfaceWindow(const DeviceInterfaceWindow&) = delete;
    DeviceInterfaceWindow& operator=(const DeviceInterfaceWindow&) = delete;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Run(const GUID& interfaceClass, const wchar_t* className, std::promise<void>& started);

    std::function<void()> onChange_;
    bool nodesChanged_;
    SystemThread thread_;
    DWORD threadId_ = 0;
};
