#pragma once
// Notices volumes being mounted and unmounted (a card put into a reader or
// taken out) without polling: on Linux the mount table reports a change to
// poll() as POLLPRI, on Windows the volume interface arrival and removal
// reach a window of the watch. Calls `onChange` on the watch's own thread
// after each change; the caller hands it to its own thread.
#include "platform/volumes.h"

#include <functional>
#include <memory>

class MountWatch final : public VolumeWatch {
  public:
    explicit MountWatch(std::function<void()> onChange);
    ~MountWatch() override; // stops the watch thread; no call of onChange after it returns
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
