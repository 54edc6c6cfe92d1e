#include "settings/registry_file.h"

#include "platform/atomic_file.h"
#include "platform/file_sync.h"

#include <fstream>
#include <sstream>
#include <system_error>

TRegistryFile::TRegistryFile(std::filesystem::path hiveFile) : path_(std::move(hiveFile)) {}

bool TRegistryFile::OpenWritable() const {
    if (!EnsureWritableFolder(path_.parent_path())) return false;
    std::error_code ec;
    return !std::filesystem::exists(path_, ec) || IsFileWritable(path_);
}

TRegistryHive TRegistryFile::Load() const {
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
