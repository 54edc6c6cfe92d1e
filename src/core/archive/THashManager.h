#pragma once
// SHA-1 digests (FIPS 180-1) of files, texts and byte sequences, computed with
// the platform's SHA-1 backend (platform/sha1.h). A calculator keeps the digest of its last computation,
// so a shared one is used under its lock: compute and read as one step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

using TSha1Digest = std::array<std::uint8_t, 20>;

class THashManager {
  public:
    static constexpr std::string_view kAlgorithmName = "Secure Hash Algorithm 1";

    THashManager() = default;
    THashManager(const THashManager&) = delete;
    THashManager& operator=(const THashManager&) = delete;

    // All bytes of the file, read in chunks; the file is opened for reading
    // only. A missing or unreadable file throws std::system_error; with
    // `regularOnly`, so does a symbolic link or anything but a regular file
    // (OpenRegularFileForReading).
    const TSha1Digest& HashFile(const std::filesystem::path& path, bool regularOnly = false);
    // A UTF-8 text converted to windows-1250: exactly the bytes a label file
    // receives.
    const TSha1Digest& HashText(std::string_view utf8Text);
    const TSha1Digest& HashBytes(const void* data, std::size_t size);

    // The digest of the last computation (zeros before the first one).
    const TSha1Digest& Digest() const { return fDigest; }

    // Held around a computation and the reading of its digest when the
    // calculator is shared between threads.
    std::mutex& Lock() { return fLock; }

  private:
    TSha1Digest fDigest{};
    std::mutex fLock;
};

// The process-wide calculator and the lock that guards it (the same mutex as
// SharedSHA1().Lock()).
THashManager& SharedSHA1();
std::mutex& SharedSHA1Lock();
