// SHA-256 through OpenSSL's EVP interface, which uses the processor's SHA instructions where there are any.
#include "platform/sha256.h"

#include <openssl/evp.h>

namespace plat {

namespace {

EVP_MD_CTX* Context(void* state) {
    return static_cast<EVP_MD_CTX*>(state);
}

}  // namespace

Sha256::Sha256() {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The constructor reports no error itself: if allocation or initialisation fails, state_ ends
    // up null.
    if (context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context);
        context = nullptr;
    }
    state_ = context;
}

Sha256::~Sha256() {
    // OpenSSL's free accepts null, so a failed construction needs no check here.
    EVP_MD_CTX_free(Context(state_));
}

void Sha256::Update(const void* data, size_t length) {
    // An empty piece never reaches OpenSSL, so data may be null when length is 0.
    if (Ok() && length > 0 && EVP_DigestUpdate(Context(state_), data, length) != 1) failed_ = true;
}

bool Sha256::Final(uint8_t digest[kSha256Bytes]) {
    if (!Ok()) return false;
    unsigned int length = 0;
    const bool ok = EVP_DigestFinal_ex(Context(state_), digest, &length) == 1 && length == kSha256Bytes;
    // Finalising ends the context's use, so it is initialised again for the next message; a
    // failure here leaves the digest just returned valid.
    failed_ = EVP_DigestInit_ex(Context(state_), EVP_sha256(), nullptr) != 1;
    return ok;
}

bool Sha256Digest(const void* data, size_t length, uint8_t digest[kSha256Bytes]) {
    unsigned int written = 0;
    return EVP_Digest(data, length, digest, &written, EVP_sha256(), nullptr) == 1 && written == kSha256Bytes;
}

}  // namespace plat
