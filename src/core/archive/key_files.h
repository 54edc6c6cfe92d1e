#pragma once
// Key files ("skt"): exactly 48 bytes - the printer's own 24-byte key for an
// item as received, then the item's SHA-1 digest plus four zero bytes encoded
// with Blowfish (three whole blocks).
#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

using TKeyBlock = std::array<std::uint8_t, 24>;

inline constexpr std::size_t kKeyFileSize = 48;

// Digest + four zero bytes, encoded with `cipher`.
TKeyBlock EncodeDigest(const TSha1Digest& digest, const TBlowfish_cipher& cipher);

// Creates or replaces the key file. The bytes go to a temporary file in the
// same folder, which is flushed and then renamed over the target (and the
// folder flushed), so a crash leaves the old file, or the whole new one -
// never a short one. Failures throw; no temporary file is left behind.
void WriteKeyFile(const std::filesystem::path& path, const TKeyBlock& printerKey,
                  const TKeyBlock& encodedDigest);

struct TKeyFileContents {
    TKeyBlock PrinterKey{};    // bytes 0..23 as stored (only those present when short)
    TKeyBlock DecodedDigest{}; // bytes 24..47 decoded; zeros when short
    bool Short = false;        // fewer than 48 bytes: counts as a mismatch
};

// Reads a key file and decodes its second block with `cipher`. A missing or
// unreadable file throws std::system_error.
TKeyFileContents ReadKeyFile(const std::filesystem::path& path, const TBlowfish_cipher& cipher);

// Bytes 0..19 of the decoded block against the recomputed digest; bytes
// 20..23 are not compared. A short key file never matches.
bool VerifyDigest(const TKeyFileContents& keyFile, const TSha1Digest& digest);

// The outcome of checking an item's digest against its key file.
enum class KeyCheck {
    Match,    // the key file is 48 bytes and its decoded digest equals the item's
    Mismatch, // the decoded digest differs
    ShortKey, // fewer than 48 bytes: never matches
    LongKey,  // more than 48 bytes: not a key file this system wrote
};

// The check that `brantovel-cli verify`, the archive reader and the export
// share: the key file's size, then its decoded digest against `digest`. An
// unreadable key file throws std::system_error (std::filesystem_error for a
// failed size query).
KeyCheck CheckKeyFile(const std::filesystem::path& keyPath, const TSha1Digest& digest,
                      const TBlowfish_cipher& cipher);
