/*
 * Passes SHA-256 and HMAC-SHA-256 to OpenSSL, in one call for data in memory or through
 * Sha256Stream for data that comes in pieces. A stream takes Update as often as needed and then
 * Final once, since nothing initialises its context again.
 */
#include "AppCore/CryptoCore/Sha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <stdexcept>

TDigest Sha256Digest(TByteView data) {
    TDigest d{};
    SHA256(data.data(), data.size(), d.data());
    return d;
}

TDigest HmacSha256(TByteView key, TByteView data) {
    TDigest d{};
    unsigned int len = 0;
    // An empty view may hold a null pointer; this byte gives HMAC a valid address while the length
    // stays zero.
    static const uint8_t kEmpty = 0;
    HMAC(EVP_sha256(), key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()), data.data(), data.size(),
         d.data(), &len);
    return d;
}

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 context");
}
Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }
void Sha256Stream::Update(TByteView data) { EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size()); }
TDigest Sha256Stream::Final() {
    TDigest d{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), d.data(), &len);
    return d;
}
