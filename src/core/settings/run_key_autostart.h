#pragma once
// The autostart value in the system's own registry:
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run, each value
// a program path as a string.
#include "settings/autostart_store.h"

class TRunKeyAutostart final : public TAutostartStore {
  public:
    bool OpenWritable() const override;
    // Whether the process's token holds the Administrators group enabled.
    bool MayChange() const override;
    std::vector<std::string> ValueNames() const override;
    std::optional<std::string> ReadValue(std::string_view name) const override;
    void WriteValue(std::string_view name, std::string_view data) const override;
    bool DeleteValue(std::string_view name) const override;
};
