#include "archive/key_files.h"

#include "platform/file_sync.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

[[noreturn]] void ThrowFileError(const fs::path& path, const char* what) {
    const int code = errno != 0 ? errno : EIO;
    throw std::system_error(code, std::generic_category(), std::string(what) + " " + path.string());
}

// A name beside the target that no other writer picks: a per-process random
// part and a counter, and the file is created exclusively all the same.
fs::path TemporaryNameFor(const fs::path& target) {
    static const unsigned long long processPart = [] {
        std::random_device rd;
        return (static_cast<unsigned long long>(rd()) << 32) ^ rd();
    }();
    static std::atomic<unsigned long long> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%016llx%llu.tmp", processPart, counter.fetch_add(1));
    fs::path name = target;
    name += suffix;
    return name;
}

// Writes the two blocks to a new file at `path`; closes it before returning.
void WriteNewFile(const fs::path& path, const TKeyBlock& printerKey, const TKeyBlock& encodedDigest) {
    errno = 0;
    File file(std::fopen(path.c_str(), "wbx"));
    if (!file) ThrowFileError(path, "cannot create");
    errno = 0;
    if (std::fwrite(printerKey.data(), 1, printerKey.size(), file.get()) != printerKey.size() ||
        std::fwrite(encodedDigest.data(), 1, encodedDigest.size(), file.get()) != encodedDigest.size() ||
        std::fflush(file.get()) != 0)
        ThrowFileError(path, "cannot write");
    errno = 0;
    if (std::fclose(file.release()) != 0) ThrowFileError(path, "cannot close");
}

} // namespace

TKeyBlock EncodeDigest(const TSha1Digest& digest, const TBlowfish_cipher& cipher) {
    TKeyBlock block{};
    std::copy(digest.begin(), digest.end(), block.begin());
    cipher.Execute(blf_encode, block.data(), static_cast<std::int32_t>(block.size()));
    return block;
}

void WriteKeyFile(const fs::path& path, const TKeyBlock& printerKey, const TKeyBlock& encodedDigest) {
    const fs::path temporary = TemporaryNameFor(path);
    try {
        WriteNewFile(temporary, printerKey, encodedDigest);
        FlushFile(temporary);
        fs::rename(temporary, path);  // replaces an existing key file in one step
    } catch (...) {
        std::error_code ignored;  // the original failure is the one worth reporting
        fs::remove(temporary, ignored);
        throw;
    }
    FlushFolder(path.parent_path());
}

TKeyFileContents ReadKeyFile(const fs::path& path, const TBlowfish_cipher& cipher) {
    errno = 0;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) ThrowFileError(path, "cannot open");
    std::setvbuf(file.get(), nullptr, _IONBF, 0);  // 48 bytes: one read, no stdio buffer
    std::uint8_t bytes[kKeyFileSize];
    errno = 0;
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    if (std::ferror(file.get())) ThrowFileError(path, "cannot read");

    TKeyFileContents contents;
    std::copy(bytes, bytes + std::min(got, contents.PrinterKey.size()), contents.PrinterKey.begin());
    if (got < kKeyFileSize) {
        // The missing bytes are not made up: such a key file is short and
        // cannot match any digest.
        contents.Short = true;
        return contents;
    }
    std::copy(bytes + 24, bytes + 48, contents.DecodedDigest.begin());
    cipher.Execute(blf_decode, contents.DecodedDigest.data(), static_cast<std::int32_t>(contents.DecodedDigest.size()));
    return contents;
}

bool VerifyDigest(const TKeyFileContents& keyFile, const TSha1Digest& digest) {
    return !keyFile.Short && std::equal(digest.begin(), digest.end(), keyFile.DecodedDigest.begin());
}
