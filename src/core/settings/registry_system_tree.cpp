/*
 * Converts between the system registry's typed raw bytes and TRegValue, so that a subtree of the
 * system registry can serve as a TRegistryHive. LoadSystemRegistryTree walks the key recursively
 * through LoadKey into a fresh hive. StoreSystemRegistryChanges compares the edited hive with the
 * one loaded before and writes only the differing values, then deletes those that are gone. Every
 * std::system_error from the platform calls is rethrown as ERegistryException.
 */
#include "settings/registry_system_tree.h"

#include "platform/system_registry.h"
#include "settings/registry_hive.h"

#include <system_error>

namespace {

// Registry type numbers.
constexpr std::uint32_t kString = 1, kExpandString = 2, kBinary = 3, kNumber = 4;

// Strings lose their terminator and become UTF-8. Four-byte numbers are read little-endian, and
// every other value keeps its bytes and its type number.
TRegValue FromSystem(const SystemRegistryValue& raw) {
    TRegValue value;
    switch (raw.Type) {
    case kString:
    case kExpandString:
        value.Type = raw.Type == kString ? TRegDataType::rdString : TRegDataType::rdExpandString;
        value.Text = Utf16LeToUtf8(WithoutUtf16Terminator(raw.Data));
        break;
    case kNumber:
        if (raw.Data.size() == 4) {
            value.Type = TRegDataType::rdInteger;
            value.Number =
                static_cast<std::uint32_t>(raw.Data[0]) | static_cast<std::uint32_t>(raw.Data[1]) << 8 |
                static_cast<std::uint32_t>(raw.Data[2]) << 16 | static_cast<std::uint32_t>(raw.Data[3]) << 24;
            break;
        }
        [[fallthrough]]; // a number of the wrong size is data of no known type
    default:
        value.Type = raw.Type == kBinary ? TRegDataType::rdBinary : TRegDataType::rdUnknown;
        value.Bytes = raw.Data;
        value.RawType = static_cast<int>(raw.Type);
        break;
    }
    return value;
}

// The inverse of FromSystem: strings get a two-byte terminator, and numbers become four
// little-endian bytes, so 10 becomes 0a,00,00,00. An unknown value without a type number is stored
// as type 0.
SystemRegistryValue ToSystem(const TRegValue& value) {
    SystemRegistryValue raw;
    switch (value.Type) {
    case TRegDataType::rdString:
    case TRegDataType::rdExpandString:
        raw.Type = value.Type == TRegDataType::rdString ? kString : kExpandString;
        raw.Data = Utf8ToUtf16Le(value.Text);
        raw.Data.push_back(0);
        raw.Data.push_back(0);
        break;
    case TRegDataType::rdInteger:
        raw.Type = kNumber;
        for (int shift = 0; shift < 32; shift += 8)
            raw.Data.push_back(static_cast<std::uint8_t>(value.Number >> shift));
        break;
    case TRegDataType::rdBinary:
        raw.Type = kBinary;
        raw.Data = value.Bytes;
        break;
    case TRegDataType::rdUnknown:
        raw.Type = static_cast<std::uint32_t>(value.RawType < 0 ? 0 : value.RawType);
        raw.Data = value.Bytes;
        break;
    }
    return raw;
}

// Compares every field, so a change to any of them counts; RawType is compared only for unknown
// types.
bool SameValue(const TRegValue& a, const TRegValue& b) {
    return a.Type == b.Type && a.Text == b.Text && a.Number == b.Number && a.Bytes == b.Bytes &&
           (a.Type != TRegDataType::rdUnknown || a.RawType == b.RawType);
}

void LoadKey(const std::string& keyPath, TRegistryHive& hive) {
    // Created first, so a key without values still appears in the hive and
    // StoreSystemRegistryChanges sees that it existed.
    hive.CreateKey(keyPath);
    for (const auto& name : SystemRegistryValueNames(keyPath))
        if (auto raw = SystemRegistryRead(keyPath, name)) hive.WriteValue(keyPath, name, FromSystem(*raw));
    for (const auto& subkey : SystemRegistrySubkeys(keyPath))
        LoadKey(keyPath + "\\" + subkey, hive);
}

} // namespace

TRegistryHive LoadSystemRegistryTree(std::string_view keyPath) {
    TRegistryHive hive;
    try {
        LoadKey(std::string(keyPath), hive);
    } catch (const std::system_error& e) {
        throw ERegistryException(std::string("Cannot read the registry: ") + e.what());
    }
    return hive;
}

void StoreSystemRegistryChanges(const TRegistryHive& before, const TRegistryHive& after) {
    try {
        for (const auto& key : after.KeyPaths()) {
            const auto names = after.ValueNames(key);
            // For a new key without values nothing is written; the store fails only when
            // SystemRegistryKeyWritable says no.
            if (names.empty() && !before.KeyExists(key) && !SystemRegistryKeyWritable(key))
                throw ERegistryException("Failed to create key " + key);
            for (const auto& name : names) {
                const auto now = after.ReadValue(key, name);
                const auto was = before.ReadValue(key, name);
                if (now && (!was || !SameValue(*now, *was))) SystemRegistryWrite(key, name, ToSystem(*now));
            }
        }
        // Deletions run after all writes, for values that before had and after lacks; keys
        // themselves are never removed.
        for (const auto& key : before.KeyPaths())
            for (const auto& name : before.ValueNames(key))
                if (!after.ReadValue(key, name)) SystemRegistryDelete(key, name);
    } catch (const std::system_error& e) {
        throw ERegistryException(std::string("Cannot save the settings: ") + e.what());
    }
}
