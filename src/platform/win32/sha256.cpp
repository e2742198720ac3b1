// SHA-256 through the system's CNG (bcrypt.dll): one algorithm provider for the process, a hash object per context.
#include "platform/sha256.h"

#include <windows.h>
#include <bcrypt.h>

namespace plat {

namespace {

// Opened once, on first use, and kept for the life of the process.
BCRYPT_ALG_HANDLE Provider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        return BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0 ? handle : nullptr;
    }();
    return provider;
}

BCRYPT_HASH_HANDLE NewHash() {
    BCRYPT_HASH_HANDLE hash = nullptr;
    const BCRYPT_ALG_HANDLE provider = Provider();
    if (!provider || BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0) < 0) return nullptr;
    return hash;
}

}  // namespace

Sha256::Sha256() : state_(NewHash()) {}

Sha256::~Sha256() {
    if (state_) BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(state_));
}

void Sha256::Update(const void* data, size_t length) {
    // CNG takes at most 4 GiB per call.
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (Ok() && length > 0) {
        const ULONG part = length > 0x40000000u ? 0x40000000u : ULONG(length);
        if (BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(state_), const_cast<PUCHAR>(bytes), part, 0) < 0)
            failed_ = true;
        bytes += part;
        length -= part;
    }
}

bool Sha256::Final(uint8_t digest[kSha256Bytes]) {
    if (!Ok()) return false;
    const bool ok = BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(state_), digest, ULONG(kSha256Bytes), 0) >= 0;
    // A finished CNG hash object takes no more data: the next file gets a new one.
    BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(state_));
    state_ = NewHash();
    failed_ = false;
    return ok;
}

bool Sha256Digest(const void* data, size_t length, uint8_t digest[kSha256Bytes]) {
    Sha256 context;
    context.Update(data, length);
    return context.Final(digest);
}

}  // namespace plat
