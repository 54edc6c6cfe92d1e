#pragma once
// Notices serial devices coming and going without polling: the kernel's tty
// uevents (real adapters) and changes in the folder of the watched port path
// (symlinks, /dev/pts). When that folder is missing - udev removes
// /dev/serial/by-id/ with the last adapter and creates it again before the
// link on the next plug - the nearest folder above it is watched, and the
// watch moves down as the folders come back. Calls `onChange` on its own
// thread after each change.
#include <functional>
#include <memory>
#include <string>

class DeviceWatch {
  public:
    DeviceWatch(std::function<void()> onChange, std::string watchedPath);
    ~DeviceWatch(); // stops the watch thread
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Watches another port path from now on.
    void SetWatchedPath(const std::string& path);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
