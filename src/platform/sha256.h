// SHA-256 of the installed files and of the media's manifest, from the system's own library (OpenSSL's libcrypto
// on Linux, CNG on Windows): a streaming context for data that comes in blocks, and a one-shot helper.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

constexpr size_t kSha256Bytes = 32;

class Sha256 {
  public:
    // Ready for the first Update. A context the library could not make fails every call (Ok() is false).
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    bool Ok() const { return state_ != nullptr && !failed_; }
    void Update(const void* data, size_t length);
    // The digest of everything given since the start or the last Final, which starts the context anew.
    bool Final(uint8_t digest[kSha256Bytes]);

  private:
    void* state_ = nullptr;
    bool failed_ = false;
};

// The digest of one buffer; false when the library fails.
bool Sha256Digest(const void* data, size_t length, uint8_t digest[kSha256Bytes]);

}  // namespace plat
