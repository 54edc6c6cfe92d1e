#include "settings/registry_file.h"

#include "platform/atomic_file.h"
#include "platform/file_sync.h"
#include "platform/system_registry.h"
#include "settings/registry_system_tree.h"

#include <fstream>
#include <sstream>
#include <system_error>

TRegistryFile::TRegistryFile(std::filesystem::path hiveFile) : path_(std::move(hiveFile)) {}

bool TRegistryFile::OpenWritable() const {
    if (path_.empty()) return SystemRegistryKeyWritable(kSettingsKeyPath);
    if (!EnsureWritableFolder(path_.parent_path())) return false;
    std::error_code ec;
    return !std::filesystem::exists(path_, ec) || IsFileWritable(path_);
}

TRegistryHive TRegistryFile::Load() const {
    if (path_.empty()) return LoadSystemRegistryTree(kSettingsKeyPath);
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!std::filesystem::exists(path_, ec)) return TRegistryHive{};
        throw ERegistryException("Cannot read the settings store " + path_.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw ERegistryException("Cannot read the settings store " + path_.string());
    try {
        return TRegistryHive::Parse(text.str());
    } catch (const ERegistryException& e) {
        throw ERegistryException(std::string(e.what()) + ": " + path_.string());
    }
}

void TRegistryFile::Update(const std::function<void(TRegistryHive&)>& change) const {
    if (path_.empty()) {
        // Each value is written on its own, as the registry takes it; values
        // this change leaves alone are not written back.
        const TRegistryHive before = Load();
        TRegistryHive after = before;
        change(after);
        StoreSystemRegistryChanges(before, after);
        return;
    }
    try {
        auto lockFile = path_;
        lockFile += ".lock";
        TRegistryFileLock lock(lockFile);
        TRegistryHive hive = Load();
        change(hive);
        ReplaceFileAtomically(path_, hive.Serialize());
    } catch (const std::system_error& e) {
        throw ERegistryException(std::string("Cannot save the settings store: ") + e.what());
    }
}
