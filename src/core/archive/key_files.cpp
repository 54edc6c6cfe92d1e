/*
 * Reads, writes and checks 48-byte key files. EncodeDigest puts a 20-byte digest into a zeroed
 * 24-byte block and encodes it with the cipher. WriteKeyFile joins the printer key and that block
 * and replaces the file in one step. ReadKeyFile goes the other way, decoding the second block.
 * VerifyDigest compares that block's first 20 bytes with a freshly computed digest. CheckKeyFile
 * ties these together, ruling on the file's size before it reads anything.
 */
#include "archive/key_files.h"

#include "platform/file_sync.h"
#include "platform/read_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

[[noreturn]] void ThrowFileError(const fs::path& path, const char* what) {
    // Some failures leave errno at 0, so EIO takes its place and the thrown system_error never
    // carries code 0.
    const int code = errno != 0 ? errno : EIO;
    throw std::system_error(code, std::generic_category(), std::string(what) + " " + path.string());
}

} // namespace

TKeyBlock EncodeDigest(const TSha1Digest& digest, const TBlowfish_cipher& cipher) {
    TKeyBlock block{};
    std::copy(digest.begin(), digest.end(), block.begin());
    cipher.Execute(blf_encode, block.data(), static_cast<std::int32_t>(block.size()));
    return block;
}

void WriteKeyFile(const fs::path& path, const TKeyBlock& printerKey, const TKeyBlock& encodedDigest) {
    char bytes[kKeyFileSize];
    std::copy(printerKey.begin(), printerKey.end(), bytes);
    std::copy(encodedDigest.begin(), encodedDigest.end(), bytes + printerKey.size());
    ReplaceFileAtomically(path, std::string_view(bytes, sizeof bytes));
}

TKeyFileContents ReadKeyFile(const fs::path& path, const TBlowfish_cipher& cipher) {
    // errno is cleared before each call so that a value left over from earlier code is not
    // reported as this file's failure.
    errno = 0;
    File file(OpenFileForReading(path));
    if (!file) ThrowFileError(path, "cannot open");
    std::setvbuf(file.get(), nullptr, _IONBF, 0); // 48 bytes: one read, no stdio buffer
    std::uint8_t bytes[kKeyFileSize];
    errno = 0;
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    if (std::ferror(file.get())) ThrowFileError(path, "cannot read");

    TKeyFileContents contents;
    // Only the bytes actually read are copied, at most 24. For example, a 10-byte file fills
    // PrinterKey[0..9] and leaves the rest zero.
    std::copy(bytes, bytes + std::min(got, contents.PrinterKey.size()), contents.PrinterKey.begin());
    if (got < kKeyFileSize) {
        // The missing bytes are not made up: such a key file is short and
        // cannot match any digest.
        contents.Short = true;
        return contents;
    }
    std::copy(bytes + 24, bytes + 48, contents.DecodedDigest.begin());
    cipher.Execute(blf_decode, contents.DecodedDigest.data(),
                   static_cast<std::int32_t>(contents.DecodedDigest.size()));
    return contents;
}

bool VerifyDigest(const TKeyFileContents& keyFile, const TSha1Digest& digest) {
    return !keyFile.Short && std::equal(digest.begin(), digest.end(), keyFile.DecodedDigest.begin());
}

KeyCheck CheckKeyFile(const fs::path& keyPath, const TSha1Digest& digest, const TBlowfish_cipher& cipher) {
    const auto size = fs::file_size(keyPath);
    // The size is ruled on first because ReadKeyFile reads at most 48 bytes and would not notice
    // that a file is longer.
    if (size < kKeyFileSize) return KeyCheck::ShortKey;
    if (size > kKeyFileSize) return KeyCheck::LongKey;
    return VerifyDigest(ReadKeyFile(keyPath, cipher), digest) ? KeyCheck::Match : KeyCheck::Mismatch;
}
