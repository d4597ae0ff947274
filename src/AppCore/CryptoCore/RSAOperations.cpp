// The private-key operation by the Chinese remainder theorem on fixed limb
// arrays, and the public-key operation with exponent 3 by Montgomery products
// (or, for moduli beyond the fixed sizes, two products and two reductions).
#include "AppCore/CryptoCore/RSAOperations.h"

#include <openssl/crypto.h>

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "AppCore/CryptoCore/HugeWordLimbs.h"
#include "AppCore/CryptoCore/Montgomery.h"
#include "AppCore/CryptoCore/RSACrtForm.h"

namespace {

using limbs::u64;

// Largest prime, in 64-bit limbs, that takes the fixed-size path (keys of up
// to 1024 bits).
constexpr int kMaxPrimeLimbs = 8;
// Largest modulus, in 32-bit limbs, of the exponent-3 path.
constexpr int32_t kMaxCubeLimbs = 64;

// C = X^d mod n by the CRT form of P > Q made for this operation; false when
// Q has no inverse mod P.
template <int N>
bool CrtSign(const HugeWord& X, const HugeWord& P, const HugeWord& Q, const TRSAPrivateKey& Key, HugeWord& C) {
    std::optional<TRSACrtForm<N>> form;
    if (!TRSACrtForm<N>::Make(form, P, Q, Key)) return false;
    struct TWork {
        u64 x[2 * N], c[2 * N];
        ~TWork() { OPENSSL_cleanse(this, sizeof *this); }
    } w;
    limbs::Load<2 * N>(w.x, X);
    form->Power(w.x, w.c);
    limbs::Store<2 * N>(C, w.c);
    return true;
}

template <int... I>
constexpr auto MakeCrtTable(std::integer_sequence<int, I...>) {
    return std::array{&CrtSign<I + 1>...};
}
constexpr auto kCrtTable = MakeCrtTable(std::make_integer_sequence<int, kMaxPrimeLimbs>{});

// M = X^3 mod n for odd n of N limbs and X below n.
template <int N>
void CubeMontgomery(const HugeWord& X, const HugeWord& Nmod, HugeWord& M) {
    u64 n[N], x[N], t[N];
    limbs::Load<N>(n, Nmod);
    limbs::Load<N>(x, X);
    limbs::TMontgomery<N> mont(n);
    mont.InitPowers();
    mont.Cube(t, x);
    limbs::Store<N>(M, t);
}

template <int... I>
constexpr auto MakeCubeTable(std::integer_sequence<int, I...>) {
    return std::array{&CubeMontgomery<I + 1>...};
}
constexpr auto kCubeTable = MakeCubeTable(std::make_integer_sequence<int, kMaxPrimeLimbs>{});

// The private-key operation by the Chinese remainder theorem, when the key's
// primes allow it (RSACrtPrimes) and X lies below the modulus.
bool TryCrt(const TRSAPrivateKey& Key, const HugeWord& X, HugeWord& C) {
    if (HugeWordCompare(X, Key.Modulus) >= 0) return false;
    const HugeWord *p, *q;
    if (!RSACrtPrimes(Key, p, q)) return false;
    const int n = limbs::Limbs64Of(*p);
    if (n > kMaxPrimeLimbs || limbs::Limbs64Of(Key.Exponent) > 2 * n) return false;
    return kCrtTable[static_cast<size_t>(n - 1)](X, *p, *q, Key, C);
}

}  // namespace

void RSAPrivateOperation(const TRSAPrivateKey& Key, const HugeWord& X, HugeWord& C) {
    const bool done = TryCrt(Key, X, C);
    limbs::WipeStack();
    if (!done) HugeWordPowerMod(X, Key.Exponent, Key.Modulus, C);
}

void RSAPublicOperation(const TRSAPublicKey& Key, const HugeWord& X, HugeWord& M) {
    const int32_t ln = hugeword::Length(Key.Modulus), lx = hugeword::Length(X);
    if (HugeWordCompareWord32(Key.Exponent, 3) != 0 || ln < 1 || ln > kMaxCubeLimbs ||
        hugeword::Compare(X.Data, lx, Key.Modulus.Data, ln) >= 0) {
        HugeWordPowerMod(X, Key.Exponent, Key.Modulus, M);
        return;
    }
    if (HugeWordIsOdd(Key.Modulus)) {
        const int n = limbs::Limbs64Of(Key.Modulus);
        if (n <= kMaxPrimeLimbs) {
            kCubeTable[static_cast<size_t>(n - 1)](X, Key.Modulus, M);
            return;
        }
    }
    // x^2 mod n, then (x^2 mod n) * x mod n.
    uint32_t prod[2 * kMaxCubeLimbs], quot[2 * kMaxCubeLimbs], sq[kMaxCubeLimbs];
    auto mulMod = [&](const uint32_t* a, int32_t la, uint32_t* r) {
        std::memset(prod, 0, sizeof(uint32_t) * static_cast<size_t>(la + lx));
        hugeword::MulAdd(prod, a, la, X.Data, lx);
        int32_t lp = la + lx;
        while (lp > 0 && prod[lp - 1] == 0) --lp;
        if (hugeword::Compare(prod, lp, Key.Modulus.Data, ln) < 0) {
            std::memset(r, 0, sizeof(uint32_t) * static_cast<size_t>(ln));
            std::memcpy(r, prod, sizeof(uint32_t) * static_cast<size_t>(lp));
        } else {
            hugeword::DivideLimbs(prod, lp, Key.Modulus.Data, ln, quot, r);
        }
    };
    if (lx == 0) {
        HugeWordAssignZero(M);
        return;
    }
    mulMod(X.Data, lx, sq);
    int32_t ls = ln;
    while (ls > 0 && sq[ls - 1] == 0) --ls;
    HugeWord r;
    if (ls > 0) {
        HugeWordResizeNoFill(r, ln);
        mulMod(sq, ls, r.Data);
        HugeWordNormalise(r);
    }
    M = std::move(r);
}
