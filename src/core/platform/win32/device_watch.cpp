// Device changes on Windows: WM_DEVICECHANGE at a message-only window that a
// thread of the watch owns, registered for the arrival and removal of COM port
// interfaces; the broadcast DBT_DEVNODES_CHANGED is taken too where it arrives.
#include "platform/device_watch.h"

#include "device_interface_window.h"

namespace {
// The device interface class of COM ports.
constexpr GUID kComPortInterface = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
} // namespace

struct DeviceWatch::Impl {
    explicit Impl(std::function<void()> onChange)
        : Window(kComPortInterface, L"BrantovelDeviceWatch", true, std::move(onChange)) {}
    DeviceInterfaceWindow Window;
};

DeviceWatch::DeviceWatch(std::function<void()> onChange, std::string /*watchedPath*/)
    : impl_(std::make_unique<Impl>(std::move(onChange))) {}

DeviceWatch::~DeviceWatch() = default;

// COM ports are named, not found in a folder: every port's changes are seen.
void DeviceWatch::SetWatchedPath(const std::string&) {}
