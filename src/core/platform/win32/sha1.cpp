/*
 * Computes SHA-1 digests through the Windows CNG API. One algorithm provider, opened on first use,
 * serves a separate hash object inside each Sha1Context. Callers feed bytes with Update and take
 * the 20-byte digest with Finish. Every failing CNG call becomes a std::runtime_error that names
 * the step and its NTSTATUS.
 */
#include "platform/sha1.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Fail(const char* step, NTSTATUS status) {
    char code[16];
    // The status is written as eight uppercase hex digits after "0x", so a message reads "SHA-1:
    // update failed (0x........)".
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    throw std::runtime_error(std::string("SHA-1: ") + step + " failed (" + code + ")");
}

// The algorithm provider is opened once per process: opening it costs far more
// than hashing a key file, and one handle may serve every thread.
BCRYPT_ALG_HANDLE Sha1Provider() {
    // A function-local static is initialized once even when threads race to it; if Fail throws,
    // nothing is stored and the next call tries to open the provider again.
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        NTSTATUS status = BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA1_ALGORITHM, nullptr, 0);
        if (!BCRYPT_SUCCESS(status)) Fail("opening the provider", status);
        return handle;
    }();
    return provider;
}

} // namespace

struct Sha1Context::Impl {
    BCRYPT_HASH_HANDLE Hash = nullptr;
    ~Impl() {
        // Hash stays null when BCryptCreateHash failed, so a half-built context destroys nothing.
        if (Hash) BCryptDestroyHash(Hash);
    }
};

Sha1Context::Sha1Context() : impl_(std::make_unique<Impl>()) {
    NTSTATUS status = BCryptCreateHash(Sha1Provider(), &impl_->Hash, nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) Fail("starting a digest", status);
}

Sha1Context::~Sha1Context() = default;

void Sha1Context::Update(const void* data, std::size_t size) {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    // One call takes at most a ULONG of bytes.
    while (size != 0) {
        // The input is fed in slices of at most 2^30 bytes, so a 3 GiB buffer takes three
        // BCryptHashData calls.
        const ULONG part = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        NTSTATUS status = BCryptHashData(impl_->Hash, bytes, part, 0);
        if (!BCRYPT_SUCCESS(status)) Fail("update", status);
        bytes += part;
        size -= part;
    }
}

std::array<std::uint8_t, 20> Sha1Context::Finish() {
    std::array<std::uint8_t, 20> out{};
    // After BCryptFinishHash the hash object is finished, so one context yields one digest.
    NTSTATUS status = BCryptFinishHash(impl_->Hash, out.data(), static_cast<ULONG>(out.size()), 0);
    if (!BCRYPT_SUCCESS(status)) Fail("final step", status);
    return out;
}
