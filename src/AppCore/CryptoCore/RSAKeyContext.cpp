// The key contexts: 512-bit keys on fixed arrays of 64-bit limbs with their
// Montgomery constants made once; every other key through its record.
#include "AppCore/CryptoCore/RSAKeyContext.h"

#include <openssl/crypto.h>

#include <cstring>
#include <optional>
#include <utility>

#include "AppCore/CryptoCore/Montgomery.h"
#include "AppCore/CryptoCore/RSACrtForm.h"
#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/CryptoCore/RSAKeySize.h"
#include "AppCore/CryptoCore/RSAOperations.h"
#include "AppCore/CryptoCore/RSAPadding.h"

namespace {

using limbs::u64;

constexpr int32_t kFastKeySize = 512;
constexpr size_t kBlockBytes = kFastKeySize / 8;
constexpr int kModulusLimbs = 8;  // 64-bit limbs of a 512-bit value
constexpr int kPrimeLimbs = 4;

[[noreturn]] void NoKey() { throw ERSA("Invalid RSA key size"); }

// 64 big-endian bytes as 8 limbs.
void LoadBigEndian(const uint8_t* in, u64* x) {
    for (int i = 0; i < kModulusLimbs; ++i) {
        u64 v;
        std::memcpy(&v, in + 8 * (kModulusLimbs - 1 - i), 8);
        x[i] = __builtin_bswap64(v);
    }
}

// 8 limbs as 64 big-endian bytes.
void StoreBigEndian(const u64* x, uint8_t* out) {
    for (int i = 0; i < kModulusLimbs; ++i) {
        const u64 v = __builtin_bswap64(x[i]);
        std::memcpy(out + 8 * (kModulusLimbs - 1 - i), &v, 8);
    }
}

// A value of at most `N` 64-bit limbs.
template <int N>
bool Fits(const HugeWord& v) {
    return limbs::Limbs64Of(v) <= N;
}

// Bytes and limbs wiped when they go away.
template <class T>
struct TWiped {
    T v{};
    TWiped() = default;
    TWiped(const TWiped&) = delete;
    TWiped& operator=(const TWiped&) = delete;
    ~TWiped() { OPENSSL_cleanse(&v, sizeof v); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Public key

struct TRSAPublicKeyContext::TState {
    // The record: the key of the general path, and the key size of both.
    TRSAPublicKey Key;
    // Set when the bytes did not read as a key: raised at each use.
    std::optional<std::string> ReadError;
    // The fast form: a 512-bit key size, exponent 3, an odd modulus above 1
    // that fits 512 bits.
    std::optional<limbs::TMontgomery<kModulusLimbs>> Mont;

    explicit TState(TRSAPublicKey&& key) : Key(std::move(key)) {
        if (Key.KeySize != kFastKeySize || HugeWordCompareWord32(Key.Exponent, 3) != 0 ||
            !HugeWordIsOdd(Key.Modulus) || HugeWordIsOne(Key.Modulus) || !Fits<kModulusLimbs>(Key.Modulus))
            return;
        u64 n[kModulusLimbs];
        limbs::Load<kModulusLimbs>(n, Key.Modulus);
        Mont.emplace(n);
        Mont->InitPowers();
    }
    ~TState() { RSAPublicKeyFree(Key); }

    void CheckUsable() const {
        if (ReadError) throw ERSA(*ReadError);
        RSACheckKeySize(Key.KeySize);
    }

};

TRSAPublicKeyContext::TRSAPublicKeyContext() = default;
TRSAPublicKeyContext::TRSAPublicKeyContext(const TRSAPublicKey& Key) {
    TRSAPublicKey copy;
    copy.KeySize = Key.KeySize;
    copy.Modulus = Key.Modulus;
    copy.Exponent = Key.Exponent;
    FState = std::make_shared<const TState>(std::move(copy));
}
TRSAPublicKeyContext::TRSAPublicKeyContext(const TRSAPublicKeyContext&) = default;
TRSAPublicKeyContext::TRSAPublicKeyContext(TRSAPublicKeyContext&&) noexcept = default;
TRSAPublicKeyContext& TRSAPublicKeyContext::operator=(const TRSAPublicKeyContext&) = default;
TRSAPublicKeyContext& TRSAPublicKeyContext::operator=(TRSAPublicKeyContext&&) noexcept = default;
TRSAPublicKeyContext::~TRSAPublicKeyContext() = default;

TRSAPublicKeyContext TRSAPublicKeyContext::FromBytes(TByteView PublicKeyBytes) {
    TRSAPublicKey key;
    std::optional<std::string> error;
    try {
        RSAPublicKeyFromBytes(PublicKeyBytes, key);
    } catch (const ERSA& e) {
        error = e.what();
    }
    TRSAPublicKeyContext c;
    if (PublicKeyBytes.empty()) return c;
    auto state = std::make_shared<TState>(std::move(key));
    state->ReadError = std::move(error);
    c.FState = std::move(state);
    return c;
}

bool TRSAPublicKeyContext::IsEmpty() const { return !FState; }

TBytes TRSAPublicKeyContext::Decrypt(TByteView Signature) const {
    if (!FState) NoKey();
    FState->CheckUsable();
    if (Signature.size() != static_cast<size_t>(FState->Key.KeySize / 8)) throw ERSA("Invalid RSA buffer size");
    TBytes out(Signature.size());
    out.resize(static_cast<size_t>(DecryptMessage(Signature, out)));
    return out;
}

int32_t TRSAPublicKeyContext::DecryptMessage(TByteView Signature, std::span<uint8_t> Buffer) const {
    if (!FState) NoKey();
    FState->CheckUsable();
    if (!FState->Mont) return DecryptBlockType2(FState->Key, Signature, Buffer);
    if (Signature.size() != kBlockBytes) throw ERSA("Invalid RSA buffer size");
    u64 x[kModulusLimbs], m[kModulusLimbs];
    LoadBigEndian(Signature.data(), x);
    // A value not below the modulus would give a second byte form of one
    // signature.
    if (limbs::GreaterOrEqual<kModulusLimbs>(x, FState->Mont->Modulus())) throw ERSA("Invalid RSA message");
    FState->Mont->Cube(m, x);
    uint8_t em[kBlockBytes];
    StoreBigEndian(m, em);
    // A block of type 2 has its top 32 bits non-zero, so it fills all limbs.
    return DecodeBlockType2(em, Buffer);
}

void TRSAPublicKeyContext::PublicOperation(const HugeWord& X, HugeWord& M) const {
    if (!FState) NoKey();
    FState->CheckUsable();
    if (!FState->Mont || !Fits<kModulusLimbs>(X)) return RSAPublicOperation(FState->Key, X, M);
    u64 x[kModulusLimbs], m[kModulusLimbs];
    limbs::Load<kModulusLimbs>(x, X);
    if (limbs::GreaterOrEqual<kModulusLimbs>(x, FState->Mont->Modulus())) return RSAPublicOperation(FState->Key, X, M);
    FState->Mont->Cube(m, x);
    limbs::Store<kModulusLimbs>(M, m);
}

// ---------------------------------------------------------------------------
// Private key

namespace {

using TCrtForm = TRSACrtForm<kPrimeLimbs>;

// Form := the CRT form of Key when its primes allow it (RSACrtPrimes, the
// conditions under which RSAPrivateOperation uses them) and fit it: the
// larger prime of at most 256 bits, the private exponent of at most 512.
void MakeCrtForm(std::optional<TCrtForm>& Form, const TRSAPrivateKey& Key) {
    const HugeWord *p, *q;
    if (Key.KeySize == kFastKeySize && RSACrtPrimes(Key, p, q) && Fits<kPrimeLimbs>(*p) &&
        Fits<kModulusLimbs>(Key.Exponent))
        TCrtForm::Make(Form, *p, *q, Key);
}

}  // namespace

struct TRSAPrivateKeyContext::TState {
    int32_t KeySize = 0;
    bool HoldsBlock = false;  // the modulus is long enough for an encoded block
    std::optional<TCrtForm> Crt;
    TRSAPrivateKey Key;  // the general path: the whole record; else empty

    ~TState() { RSAPrivateKeyFree(Key); }
};

TRSAPrivateKeyContext::TRSAPrivateKeyContext() = default;
TRSAPrivateKeyContext::TRSAPrivateKeyContext(const TRSAPrivateKey& Key) : FState(std::make_unique<TState>()) {
    FState->KeySize = Key.KeySize;
    if (Key.KeySize > 0 && Key.KeySize % 32 == 0)
        FState->HoldsBlock = ModulusHoldsBlock(Key.Modulus, static_cast<size_t>(Key.KeySize / 8));
    MakeCrtForm(FState->Crt, Key);
    limbs::WipeStack();
    if (FState->Crt) return;
    TRSAPrivateKey& k = FState->Key;
    k.KeySize = Key.KeySize;
    for (auto [to, from] : {std::pair{&k.Modulus, &Key.Modulus}, {&k.Exponent, &Key.Exponent},
                            {&k.PublicExponent, &Key.PublicExponent}, {&k.Prime1, &Key.Prime1},
                            {&k.Prime2, &Key.Prime2}, {&k.Phi, &Key.Phi}, {&k.Exponent1, &Key.Exponent1},
                            {&k.Exponent2, &Key.Exponent2}})
        *to = *from;
}
TRSAPrivateKeyContext::TRSAPrivateKeyContext(TRSAPrivateKeyContext&&) noexcept = default;
TRSAPrivateKeyContext& TRSAPrivateKeyContext::operator=(TRSAPrivateKeyContext&&) noexcept = default;
TRSAPrivateKeyContext::~TRSAPrivateKeyContext() = default;

TRSAPrivateKeyContext TRSAPrivateKeyContext::FromBytes(TByteView PrivateKeyBytes) {
    struct TOwned {
        TRSAPrivateKey key;
        ~TOwned() { RSAPrivateKeyFree(key); }
    } k;
    RSASigningKeyFromBytes(PrivateKeyBytes, k.key);
    return TRSAPrivateKeyContext(k.key);
}

bool TRSAPrivateKeyContext::UsesCrt() const { return FState && FState->Crt; }

TBytes TRSAPrivateKeyContext::Encrypt(TByteView Message) const {
    if (!FState) NoKey();
    RSACheckKeySize(FState->KeySize);
    // A key size far beyond its modulus fails inside before any output; its
    // buffer is not allocated at that size.
    const size_t k = static_cast<size_t>(FState->KeySize / 8);
    TBytes out(FState->HoldsBlock ? k : 1);
    out.resize(static_cast<size_t>(EncryptMessage(Message, out)));
    return out;
}

int32_t TRSAPrivateKeyContext::EncryptMessage(TByteView Message, std::span<uint8_t> Buffer) const {
    if (!FState) NoKey();
    RSACheckKeySize(FState->KeySize);
    if (!FState->Crt) return EncryptBlockType2(FState->Key, Message, Buffer);
    if (Buffer.empty()) throw ERSA("Invalid RSA buffer size");
    if (Message.size() + 11 > kBlockBytes) throw ERSA("RSA message too long");
    if (!FState->HoldsBlock) throw ERSA("Invalid RSA message");
    struct TWork {
        uint8_t em[kBlockBytes];
        u64 x[kModulusLimbs], c[kModulusLimbs];
        ~TWork() { OPENSSL_cleanse(this, sizeof *this); }
    } w;
    for (int attempt = 0; attempt < RSASigningAttempts; ++attempt) {
        EncodeBlockType2(Message, w.em);
        LoadBigEndian(w.em, w.x);
        if (limbs::GreaterOrEqual<kModulusLimbs>(w.x, FState->Crt->mn.Modulus())) throw ERSA("Invalid RSA message");
        FState->Crt->Power(w.x, w.c);
        limbs::WipeStack();
        // The result must fill all 32-bit limbs: its top 32 bits not zero.
        if ((w.c[kModulusLimbs - 1] >> 32) == 0) continue;
        if (Buffer.size() < kBlockBytes) throw ERSA("Invalid RSA buffer size");
        StoreBigEndian(w.c, Buffer.data());
        return static_cast<int32_t>(kBlockBytes);
    }
    throw ERSA("Invalid RSA message");
}

void TRSAPrivateKeyContext::PrivateOperation(const HugeWord& X, HugeWord& C) const {
    if (!FState) NoKey();
    if (!FState->Crt) return RSAPrivateOperation(FState->Key, X, C);
    TWiped<u64[kModulusLimbs]> x, c;
    if (!Fits<kModulusLimbs>(X)) throw ERSA("Invalid RSA message");
    limbs::Load<kModulusLimbs>(x.v, X);
    if (limbs::GreaterOrEqual<kModulusLimbs>(x.v, FState->Crt->mn.Modulus())) throw ERSA("Invalid RSA message");
    FState->Crt->Power(x.v, c.v);
    limbs::WipeStack();
    limbs::Store<kModulusLimbs>(C, c.v);
}
