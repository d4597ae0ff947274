#include "AppCore/CryptoCore/Sha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>
#include <stdexcept>

namespace {

// The SHA-256 method, looked up once for the process (a lookup per hash costs
// more than hashing a block record). Kept to the end of the process, so that
// hashing in the destructors of other static objects still works.
const EVP_MD* Sha256Method() {
    static const EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!md) throw std::runtime_error("SHA-256 method");
    return md;
}

// One digest context per thread, initialised again for every hash. The
// pointer is a plain thread-local value that stays readable after the owner
// has freed the context at the thread's end; hashing after that takes a
// context of its own.
thread_local EVP_MD_CTX* ThreadCtx = nullptr;
thread_local bool ThreadCtxGone = false;
struct TThreadCtxOwner {
    ~TThreadCtxOwner() {
        EVP_MD_CTX_free(ThreadCtx);
        ThreadCtx = nullptr;
        ThreadCtxGone = true;
    }
};
thread_local TThreadCtxOwner ThreadCtxOwner;

TDigest Digest(EVP_MD_CTX* ctx, TByteView first, TByteView second) {
    TDigest d{};
    unsigned int len = 0;
    if (!ctx || EVP_DigestInit_ex2(ctx, Sha256Method(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx, first.data(), first.size()) != 1 ||
        (!second.empty() && EVP_DigestUpdate(ctx, second.data(), second.size()) != 1) ||
        EVP_DigestFinal_ex(ctx, d.data(), &len) != 1)
        throw std::runtime_error("SHA-256");
    return d;
}

}  // namespace

TDigest Sha256Digest(TByteView data) { return Sha256Digest(data, TByteView{}); }

TDigest Sha256Digest(TByteView first, TByteView second) {
    if (!ThreadCtx && !ThreadCtxGone) {
        (void)&ThreadCtxOwner;  // constructs the owner, which frees the context at the thread's end
        ThreadCtx = EVP_MD_CTX_new();
    }
    if (ThreadCtx) return Digest(ThreadCtx, first, second);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> own(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return Digest(own.get(), first, second);
}

TDigest HmacSha256(TByteView key, TByteView data) {
    TDigest d{};
    unsigned int len = 0;
    static const uint8_t kEmpty = 0;
    HMAC(Sha256Method(), key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()), data.data(), data.size(),
         d.data(), &len);
    return d;
}

Sha256Stream::Sha256Stream() : ctx_(nullptr) {
    const EVP_MD* md = Sha256Method();
    ctx_ = EVP_MD_CTX_new();
    if (!ctx_ || EVP_DigestInit_ex2(static_cast<EVP_MD_CTX*>(ctx_), md, nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
        throw std::runtime_error("SHA-256 context");
    }
}
Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }
void Sha256Stream::Update(TByteView data) { EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size()); }
TDigest Sha256Stream::Final() {
    TDigest d{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), d.data(), &len);
    return d;
}
