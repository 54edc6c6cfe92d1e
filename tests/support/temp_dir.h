#pragma once
// A temporary folder below the system's temp folder, removed with its contents
// when the object goes away.
#include <filesystem>
#include <string>

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path with a trailing '/', as folder paths are kept in the settings.
    std::string dir() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
};
