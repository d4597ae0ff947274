// SHA-256 and HMAC-SHA-256 (OpenSSL).
#pragma once

#include <array>
#include <string_view>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"

using TDigest = std::array<uint8_t, 32>;

TDigest Sha256Digest(TByteView data);
// The digest of `first` followed by `second`, without joining them.
TDigest Sha256Digest(TByteView first, TByteView second);
inline TDigest Sha256Digest(std::string_view text) {
    return Sha256Digest(TByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}
inline THash Sha256Hash(TByteView data) {
    THash h;
    h.data = Sha256Digest(data);
    return h;
}
TDigest HmacSha256(TByteView key, TByteView data);

// Incremental SHA-256 for large inputs (files).
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    // A copy would share ctx_, and both destructors would free it.
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void Update(TByteView data);
    // Ends the digest: one stream object gives one result.
    TDigest Final();

private:
    // An owned EVP_MD_CTX, untyped so that this header needs no OpenSSL include.
    void* ctx_;
};
