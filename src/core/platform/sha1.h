#pragma once
// One SHA-1 computation (FIPS 180-1): feed bytes, then take the digest. On
// Linux from OpenSSL's libcrypto, on Windows from the system's CNG.
// Failures of the backend throw std::runtime_error.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class Sha1Context {
  public:
    Sha1Context();
    ~Sha1Context();
    Sha1Context(const Sha1Context&) = delete;
    Sha1Context& operator=(const Sha1Context&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest of every byte fed; the context takes no more bytes after it.
    std::array<std::uint8_t, 20> Finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
