/*
 * Reads and writes the string values of the machine-wide Run key directly in the system registry.
 * Every platform call goes through InRegistry, so that a std::system_error surfaces as
 * ERegistryException. Whether the store opens writable is judged on the CurrentVersion key, while
 * MayChange depends only on whether the process runs as administrator.
 */
#include "settings/run_key_autostart.h"

#include "common/text.h"
#include "platform/system_registry.h"
#include "settings/registry_hive.h"

#include <system_error>

namespace {
constexpr std::string_view kCurrentVersionKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr std::string_view kRunKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Returns the action's result; the write lambda returns 0 only so that the template has a return
// type.
template <class F> auto InRegistry(F&& action) {
    try {
        return action();
    } catch (const std::system_error& e) {
        throw ERegistryException(e.what());
    }
}
} // namespace

bool TRunKeyAutostart::OpenWritable() const {
    return SystemRegistryKeyWritable(kCurrentVersionKey);
}

bool TRunKeyAutostart::MayChange() const {
    return IsProcessAdministrator();
}

std::vector<std::string> TRunKeyAutostart::ValueNames() const {
    return InRegistry([] { return SystemRegistryValueNames(kRunKey); });
}

std::optional<std::string> TRunKeyAutostart::ReadValue(std::string_view name) const {
    // The name is matched without regard to letter case against the stored names, then read under
    // its stored spelling; only string and expandable-string types yield text.
    for (const auto& stored : ValueNames())
        if (EqualsIgnoreCase(stored, name))
            if (auto raw = InRegistry([&] { return SystemRegistryRead(kRunKey, stored); });
                raw && (raw->Type == 1 || raw->Type == 2)) {
                std::vector<std::uint8_t> utf16 = raw->Data;
                // Characters are the pairs counted from the start: a stray odd
                // byte goes before the trailing NULs are looked for.
                if (utf16.size() % 2 != 0) utf16.pop_back();
                return Utf16LeToUtf8(WithoutUtf16Terminator(std::move(utf16)));
            }
    return std::nullopt;
}

void TRunKeyAutostart::WriteValue(std::string_view name, std::string_view data) const {
    // Stored as a plain string with the two-byte UTF-16 terminator.
    SystemRegistryValue value{1, Utf8ToUtf16Le(data)};
    value.Data.push_back(0);
    value.Data.push_back(0);
    InRegistry([&] {
        SystemRegistryWrite(kRunKey, name, value);
        return 0;
    });
}

bool TRunKeyAutostart::DeleteValue(std::string_view name) const {
    return InRegistry([&] { return SystemRegistryDelete(kRunKey, name); });
}
