#pragma once
// The system's own registry, where the system has one (Windows; elsewhere the
// settings live in a hive file and these calls report that there is none).
// Keys are named from their root, "HKEY_LOCAL_MACHINE\SOFTWARE\..."
// (HKEY_CURRENT_USER also serves). Keys are those a 32-bit program sees: the
// view of the other program that shares the settings. Failures throw
// std::system_error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A value as the registry keeps it: its type number (1 string, 2 expandable
// string, 3 binary, 4 32-bit number, ...) and its bytes (strings in UTF-16LE
// with their terminating NUL).
struct SystemRegistryValue {
    std::uint32_t Type = 0;
    std::vector<std::uint8_t> Data;
};

bool HasSystemRegistry();

// Whether the key opens with full access (read, write, create subkeys); it is
// created when missing.
bool SystemRegistryKeyWritable(std::string_view keyPath);
// Names of the subkeys and of the values of a key; none when it is missing.
std::vector<std::string> SystemRegistrySubkeys(std::string_view keyPath);
std::vector<std::string> SystemRegistryValueNames(std::string_view keyPath);
// A value; nothing when the key or the value is missing.
std::optional<SystemRegistryValue> SystemRegistryRead(std::string_view keyPath, std::string_view name);
// Sets a value, creating the key when it is missing.
void SystemRegistryWrite(std::string_view keyPath, std::string_view name, const SystemRegistryValue& value);
// Deletes a value; returns whether it existed.
bool SystemRegistryDelete(std::string_view keyPath, std::string_view name);

// Whether the process's access token holds the built-in Administrators group
// (S-1-5-32-544) enabled: an elevated process.
bool IsProcessAdministrator();
