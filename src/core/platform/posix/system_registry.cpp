// Linux has no registry: the settings store is a hive file.
#include "platform/system_registry.h"

#include <cerrno>
#include <system_error>

namespace {
// Writes and deletes throw ENOSYS, so a caller cannot take them for success.
[[noreturn]] void NoRegistry() {
    throw std::system_error(ENOSYS, std::generic_category(), "this system has no registry");
}
} // namespace

// Queries report an empty registry instead of failing: no keys, no values, nothing writable.
bool HasSystemRegistry() {
    return false;
}

bool SystemRegistryKeyWritable(std::string_view) {
    return false;
}

std::vector<std::string> SystemRegistrySubkeys(std::string_view) {
    return {};
}

std::vector<std::string> SystemRegistryValueNames(std::string_view) {
    return {};
}

std::optional<SystemRegistryValue> SystemRegistryRead(std::string_view, std::string_view) {
    return std::nullopt;
}

void SystemRegistryWrite(std::string_view, std::string_view, const SystemRegistryValue&) {
    NoRegistry();
}

bool SystemRegistryDelete(std::string_view, std::string_view) {
    // Throws before returning, so no bool is ever produced.
    NoRegistry();
}

// This system never reports administrator rights here.
bool IsProcessAdministrator() {
    return false;
}
