#include "archive/THashManager.h"

#include "common/text.h"

#include "platform/read_file.h"
#include "platform/sha1.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void ThrowFileError(const std::filesystem::path& path, const char* what) {
    const int code = errno != 0 ? errno : EIO;
    throw std::system_error(code, std::generic_category(), std::string(what) + " " + path.string());
}

} // namespace

const TSha1Digest& THashManager::HashFile(const std::filesystem::path& path, bool regularOnly) {
    errno = 0;
    std::unique_ptr<std::FILE, FileClose> file(regularOnly ? OpenRegularFileForReading(path)
                                                           : OpenFileForReading(path));
    if (!file) ThrowFileError(path, "cannot open");
    // The chunks are read straight into our own buffer: a stdio buffer would
    // only add an allocation, a size query and a copy per file.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    Sha1Context sha1;
    // Not zeroed: every byte hashed is one just read.
    constexpr std::size_t kChunkSize = 64 * 1024;
    const auto chunk = std::make_unique_for_overwrite<unsigned char[]>(kChunkSize);
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(chunk.get(), 1, kChunkSize, file.get());
        sha1.Update(chunk.get(), got);
        // A read that fails before the end (a folder, an I/O error) must not
        // pass for the digest of a shorter file.
        if (std::ferror(file.get())) ThrowFileError(path, "cannot read");
        if (got < kChunkSize) break;
    }
    fDigest = sha1.Finish();
    return fDigest;
}

const TSha1Digest& THashManager::HashText(std::string_view utf8Text) {
    const std::string ansi = Utf8ToAnsi(utf8Text);
    return HashBytes(ansi.data(), ansi.size());
}

const TSha1Digest& THashManager::HashBytes(const void* data, std::size_t size) {
    Sha1Context sha1;
    sha1.Update(data, size);
    fDigest = sha1.Finish();
    return fDigest;
}

THashManager& SharedSHA1() {
    static THashManager manager;
    return manager;
}

std::mutex& SharedSHA1Lock() {
    return SharedSHA1().Lock();
}
