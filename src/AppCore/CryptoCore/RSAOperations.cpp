// The private-key operation by the Chinese remainder theorem on fixed limb
// arrays, and the public-key operation with exponent 3 by Montgomery products
// (or, for moduli beyond the fixed sizes, two products and two reductions).
#include "AppCore/CryptoCore/RSAOperations.h"

#include <openssl/crypto.h>

#include <array>
#include <cstring>
#include <utility>

#include "AppCore/CryptoCore/HugeWordLimbs.h"
#include "AppCore/CryptoCore/Montgomery.h"

namespace {

using limbs::u64;
using limbs::u128;

// Largest prime, in 64-bit limbs, that takes the fixed-size path (keys of up
// to 1024 bits).
constexpr int kMaxPrimeLimbs = 8;
// Largest modulus, in 32-bit limbs, of the exponent-3 path.
constexpr int32_t kMaxCubeLimbs = 64;

// The CRT inputs in fixed arrays, wiped when released. p > q, both odd.
template <int N>
struct TCrtInput {
    u64 p[N], q[N], dp[N], dq[N], x[2 * N], n[2 * N];
    ~TCrtInput() { OPENSSL_cleanse(this, sizeof *this); }
};

// s = x^d mod n from x^dp mod p and x^dq mod q (Garner), checked by s^3 = x
// mod n. False when the primes give no result (the caller then uses d).
template <int N>
bool CrtPower(const TCrtInput<N>& in, HugeWord& C) {
    struct TWork {
        u64 xp[N], xq[N], sp[N], sq[N], qinv[N], h[N], s[2 * N], t[2 * N], u[2 * N];
        ~TWork() { OPENSSL_cleanse(this, sizeof *this); }
    } w;
    using Mont = limbs::TMontgomery<N>;
    Mont mp(in.p), mq(in.q);
    mp.InitPowers();
    mq.InitPowers();
    // x mod p and x mod q in Montgomery form: Redc gives x/R, two products by
    // R^2 give x*R. Then both powers side by side.
    mp.Redc(w.xp, in.x);
    mq.Redc(w.xq, in.x);
    Mont::MulPair(mp, w.xp, w.xp, mp.RR(), mq, w.xq, w.xq, mq.RR());
    Mont::MulPair(mp, w.xp, w.xp, mp.RR(), mq, w.xq, w.xq, mq.RR());
    Mont::PowPair(mp, w.sp, w.xp, in.dp, mq, w.sq, w.xq, in.dq);
    mp.FromMont(w.sp, w.sp);
    mq.FromMont(w.sq, w.sq);
    // h = (sp - sq) / q mod p; s = sq + q*h. sq < q < p, so sq is reduced mod p.
    if (!mp.InverseMont(w.qinv, in.q)) return false;
    if (limbs::Sub<N>(w.h, w.sp, w.sq)) limbs::Add<N>(w.h, w.h, in.p);
    mp.Mul(w.h, w.h, w.qinv);
    std::memset(w.s, 0, sizeof w.s);
    for (int i = 0; i < N; ++i) {
        u128 c = 0;
        for (int j = 0; j < N; ++j) {
            c += u128(in.q[j]) * w.h[i] + w.s[i + j];
            w.s[i + j] = u64(c);
            c >>= 64;
        }
        w.s[i + N] = u64(c);
    }
    std::memset(w.t, 0, sizeof w.t);
    std::memcpy(w.t, w.sq, sizeof w.sq);
    limbs::Add<2 * N>(w.s, w.s, w.t);
    // s^3 / R^2 against x / R^2 modulo n.
    limbs::TMontgomery<2 * N> mn(in.n);
    mn.Mul(w.t, w.s, w.s);
    mn.Mul(w.t, w.t, w.s);
    mn.FromMont(w.u, in.x);
    mn.FromMont(w.u, w.u);
    if (!limbs::Equal<2 * N>(w.t, w.u)) return false;
    limbs::Store<2 * N>(C, w.s);
    return true;
}

template <int N>
bool CrtSign(const HugeWord& X, const HugeWord& P, const HugeWord& Q, const HugeWord& D, const HugeWord& Nmod,
             HugeWord& C) {
    TCrtInput<N> in;
    limbs::Load<N>(in.p, P);
    limbs::Load<N>(in.q, Q);
    limbs::Load<2 * N>(in.x, X);
    limbs::Load<2 * N>(in.n, Nmod);
    HugeWord p1(P), q1(Q), r;
    HugeWordSubtractWord32(p1, 1);
    HugeWordSubtractWord32(q1, 1);
    HugeWordMod(D, p1, r);
    limbs::Load<N>(in.dp, r);
    HugeWordMod(D, q1, r);
    limbs::Load<N>(in.dq, r);
    return CrtPower<N>(in, C);
}

template <int... I>
constexpr auto MakeCrtTable(std::integer_sequence<int, I...>) {
    return std::array{&CrtSign<I + 1>...};
}
constexpr auto kCrtTable = MakeCrtTable(std::make_integer_sequence<int, kMaxPrimeLimbs>{});

// M = X^3 mod n for odd n of N limbs and X below n: x*R, then x^2, then x^3
// by three Montgomery products.
template <int N>
void CubeMontgomery(const HugeWord& X, const HugeWord& Nmod, HugeWord& M) {
    u64 n[N], x[N], xr[N], t[N];
    limbs::Load<N>(n, Nmod);
    limbs::Load<N>(x, X);
    limbs::TMontgomery<N> mont(n);
    mont.InitPowers();
    mont.ToMont(xr, x);
    mont.Mul(t, xr, x);
    mont.Mul(t, t, xr);
    limbs::Store<N>(M, t);
}

template <int... I>
constexpr auto MakeCubeTable(std::integer_sequence<int, I...>) {
    return std::array{&CubeMontgomery<I + 1>...};
}
constexpr auto kCubeTable = MakeCubeTable(std::make_integer_sequence<int, kMaxPrimeLimbs>{});

// The private-key operation by the Chinese remainder theorem, when the key's
// two primes are odd, distinct and multiply to its modulus.
bool TryCrt(const TRSAPrivateKey& Key, const HugeWord& X, HugeWord& C) {
    const HugeWord* p = &Key.Prime1;
    const HugeWord* q = &Key.Prime2;
    if (HugeWordIsZero(*p) || HugeWordIsZero(*q) || HugeWordIsEven(*p) || HugeWordIsEven(*q)) return false;
    const int cmp = HugeWordCompare(*p, *q);
    if (cmp == 0) return false;
    if (cmp < 0) std::swap(p, q);
    if (HugeWordIsOne(*q) || HugeWordIsZero(Key.Exponent)) return false;
    const int n = limbs::Limbs64Of(*p);
    if (n > kMaxPrimeLimbs || HugeWordCompare(X, Key.Modulus) >= 0) return false;
    HugeWord pq;
    HugeWordMultiply(pq, *p, *q);
    if (!HugeWordEquals(pq, Key.Modulus)) return false;
    return kCrtTable[static_cast<size_t>(n - 1)](X, *p, *q, Key.Exponent, Key.Modulus, C);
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
