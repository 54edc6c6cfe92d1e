#include "archive/THashManager.h"

#include "common/text.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

MdCtx StartSha1() {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1: cannot start a digest");
    return ctx;
}

void Update(EVP_MD_CTX* ctx, const void* data, std::size_t size) {
    if (size != 0 && EVP_DigestUpdate(ctx, data, size) != 1) throw std::runtime_error("SHA-1: update failed");
}

void Finish(EVP_MD_CTX* ctx, TSha1Digest& out) {
    unsigned int length = 0;
    unsigned char md[EVP_MAX_MD_SIZE];
    if (EVP_DigestFinal_ex(ctx, md, &length) != 1 || length != out.size())
        throw std::runtime_error("SHA-1: final step failed");
    std::copy(md, md + out.size(), out.begin());
}

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void ThrowFileError(const std::filesystem::path& path, const char* what) {
    const int code = errno != 0 ? errno : EIO;
    throw std::system_error(code, std::generic_category(), std::string(what) + " " + path.string());
}

} // namespace

const TSha1Digest& THashManager::HashFile(const std::filesystem::path& path) {
    errno = 0;
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) ThrowFileError(path, "cannot open");
    // The chunks are read straight into our own buffer: a stdio buffer would
    // only add an allocation, a size query and a copy per file.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    auto ctx = StartSha1();
    // Not zeroed: every byte hashed is one just read.
    constexpr std::size_t kChunkSize = 64 * 1024;
    const auto chunk = std::make_unique_for_overwrite<unsigned char[]>(kChunkSize);
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(chunk.get(), 1, kChunkSize, file.get());
        Update(ctx.get(), chunk.get(), got);
        // A read that fails before the end (a folder, an I/O error) must not
        // pass for the digest of a shorter file.
        if (std::ferror(file.get())) ThrowFileError(path, "cannot read");
        if (got < kChunkSize) break;
    }
    TSha1Digest digest;
    Finish(ctx.get(), digest);
    fDigest = digest;
    return fDigest;
}

const TSha1Digest& THashManager::HashText(std::string_view utf8Text) {
    const std::string ansi = Utf8ToAnsi(utf8Text);
    return HashBytes(ansi.data(), ansi.size());
}

const TSha1Digest& THashManager::HashBytes(const void* data, std::size_t size) {
    auto ctx = StartSha1();
    Update(ctx.get(), data, size);
    TSha1Digest digest;
    Finish(ctx.get(), digest);
    fDigest = digest;
    return fDigest;
}

THashManager& SharedSHA1() {
    static THashManager manager;
    return manager;
}

std::mutex& SharedSHA1Lock() {
    return SharedSHA1().Lock();
}
