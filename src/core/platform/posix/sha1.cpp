/*
 * Computes SHA-1 digests through OpenSSL's EVP interface: the constructor starts a digest, Update
 * feeds bytes, and Finish returns the 20-byte result.
 */
#include "platform/sha1.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

struct Sha1Context::Impl {
    EVP_MD_CTX* Ctx = nullptr;
    // EVP_MD_CTX_free does nothing on nullptr, so this also runs when the constructor throws.
    ~Impl() { EVP_MD_CTX_free(Ctx); }
};

Sha1Context::Sha1Context() : impl_(std::make_unique<Impl>()) {
    impl_->Ctx = EVP_MD_CTX_new();
    if (!impl_->Ctx || EVP_DigestInit_ex(impl_->Ctx, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1: cannot start a digest");
}

Sha1Context::~Sha1Context() = default;

void Sha1Context::Update(const void* data, std::size_t size) {
    // Zero-length updates skip OpenSSL, so data may then be null.
    if (size != 0 && EVP_DigestUpdate(impl_->Ctx, data, size) != 1)
        throw std::runtime_error("SHA-1: update failed");
}

std::array<std::uint8_t, 20> Sha1Context::Finish() {
    unsigned int length = 0;
    unsigned char md[EVP_MAX_MD_SIZE];
    std::array<std::uint8_t, 20> out{};
    // The result must be exactly 20 bytes; md is sized for any EVP digest.
    if (EVP_DigestFinal_ex(impl_->Ctx, md, &length) != 1 || length != out.size())
        throw std::runtime_error("SHA-1: final step failed");
    std::copy(md, md + out.size(), out.begin());
    return out;
}
