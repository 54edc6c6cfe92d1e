// Mount changes on Windows: a volume's arrival and removal (a card put into
// a reader, a stick plugged in) reach a message-only window that a thread of
// the watch owns, registered for the volume device interface.
#include "platform/mount_watch.h"

#include "device_interface_window.h"

namespace {
// The device interface class of volumes (GUID_DEVINTERFACE_VOLUME).
constexpr GUID kVolumeInterface = {
    0x53F5630D, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
} // namespace

struct MountWatch::Impl {
    explicit Impl(std::function<void()> onChange)
        : Window(kVolumeInterface, L"BrantovelMountWatch", false, std::move(onChange)) {}
    DeviceInterfaceWindow Window;
};

MountWatch::MountWatch(std::function<void()> onChange) : impl_(std::make_unique<Impl>(std::move(onChange))) {}

MountWatch::~MountWatch() = default;
