// The private-key operation by the Chinese remainder theorem on fixed limb
// arrays: made once by the private-key context, and per operation by the key
// records' path for the other sizes.
#pragma once

#include <openssl/crypto.h>

#include <cstring>
#include <optional>
#include <utility>

#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/Montgomery.h"
#include "AppCore/CryptoCore/RSAKeys.h"

// The primes of Key, larger first, when they allow the CRT form: both odd and
// distinct, the smaller above one, their product the modulus, and a non-zero
// private exponent. False otherwise.
inline bool RSACrtPrimes(const TRSAPrivateKey& Key, const HugeWord*& P, const HugeWord*& Q) {
    const HugeWord* p = &Key.Prime1;
    const HugeWord* q = &Key.Prime2;
    if (HugeWordIsZero(*p) || HugeWordIsZero(*q) || HugeWordIsEven(*p) || HugeWordIsEven(*q)) return false;
    const int cmp = HugeWordCompare(*p, *q);
    if (cmp == 0) return false;
    if (cmp < 0) std::swap(p, q);
    if (HugeWordIsOne(*q) || HugeWordIsZero(Key.Exponent)) return false;
    HugeWord pq;
    HugeWordMultiply(pq, *p, *q);
    if (!HugeWordEquals(pq, Key.Modulus)) return false;
    P = p;
    Q = q;
    return true;
}

// The CRT form of a key of two primes p > q of at most N limbs with p*q = n:
// the primes' Montgomery arithmetic, d mod (p - 1), d mod (q - 1),
// q^-1 * R mod p, R^3 mod p and R^3 mod q (R = 2^(64N)), and n and d for the
// rare result that fails its check.
template <int N>
struct TRSACrtForm {
    using u64 = limbs::u64;
    using u128 = limbs::u128;

    limbs::TMontgomery<N> mp, mq;
    limbs::TMontgomery<2 * N> mn;
    u64 q[N], dp[N], dq[N], qinvR[N], p3[N], q3[N];
    u64 d[2 * N];

    TRSACrtForm(const u64* p, const u64* qv, const u64* n) : mp(p), mq(qv), mn(n) {
        std::memcpy(q, qv, sizeof q);
        mp.InitPowers();
        mq.InitPowers();
        mp.Mul(p3, mp.RR(), mp.RR());
        mq.Mul(q3, mq.RR(), mq.RR());
    }
    ~TRSACrtForm() {
        for (u64* a : {q, dp, dq, qinvR, p3, q3}) OPENSSL_cleanse(a, sizeof(u64) * N);
        OPENSSL_cleanse(d, sizeof d);
    }
    TRSACrtForm(const TRSACrtForm&) = delete;
    TRSACrtForm& operator=(const TRSACrtForm&) = delete;

    // Form := the CRT form of P > Q (as RSACrtPrimes gives them, P of at most
    // N limbs) and Key's private exponent (at most 2N limbs). False, Form
    // empty, when Q has no inverse mod P.
    static bool Make(std::optional<TRSACrtForm>& Form, const HugeWord& P, const HugeWord& Q,
                     const TRSAPrivateKey& Key) {
        struct TPrimes {
            u64 p[N], q[N], n[2 * N];
            ~TPrimes() { OPENSSL_cleanse(this, sizeof *this); }
        } in;
        limbs::Load<N>(in.p, P);
        limbs::Load<N>(in.q, Q);
        limbs::Load<2 * N>(in.n, Key.Modulus);
        TRSACrtForm& form = Form.emplace(in.p, in.q, in.n);
        if (!form.mp.InverseMont(form.qinvR, in.q)) {
            Form.reset();
            return false;
        }
        HugeWord p1(P), q1(Q), r;
        HugeWordSubtractWord32(p1, 1);
        HugeWordSubtractWord32(q1, 1);
        HugeWordMod(Key.Exponent, p1, r);
        limbs::Load<N>(form.dp, r);
        HugeWordMod(Key.Exponent, q1, r);
        limbs::Load<N>(form.dq, r);
        limbs::Load<2 * N>(form.d, Key.Exponent);
        HugeWordSecureFree(r);
        HugeWordSecureFree(p1);
        HugeWordSecureFree(q1);
        return true;
    }

    // c = x^d mod n for x below n: x^dp mod p and x^dq mod q side by side,
    // joined by Garner's step and checked by c^3 = x mod n; a result that
    // fails the check is computed again with d.
    void Power(const u64* x, u64* c) const {
        struct TWork {
            u64 xp[N], xq[N], sp[N], sq[N], h[N];
            u64 s[2 * N], t[2 * N], u[2 * N];
            ~TWork() { OPENSSL_cleanse(this, sizeof *this); }
        } w;
        using Mont = limbs::TMontgomery<N>;
        // x mod p in Montgomery form: Redc gives x/R, the product by R^3 x*R.
        mp.Redc(w.xp, x);
        mq.Redc(w.xq, x);
        Mont::MulPair(mp, w.xp, w.xp, p3, mq, w.xq, w.xq, q3);
        Mont::PowPair(mp, w.sp, w.xp, dp, mq, w.sq, w.xq, dq);
        mp.FromMont(w.sp, w.sp);
        mq.FromMont(w.sq, w.sq);
        // h = (sp - sq) / q mod p; s = sq + q*h. sq < q < p, so sq is reduced
        // mod p.
        if (limbs::Sub<N>(w.h, w.sp, w.sq)) limbs::Add<N>(w.h, w.h, mp.Modulus());
        mp.Mul(w.h, w.h, qinvR);
        std::memset(w.s, 0, sizeof w.s);
        for (int i = 0; i < N; ++i) {
            u128 carry = 0;
            for (int j = 0; j < N; ++j) {
                carry += u128(q[j]) * w.h[i] + w.s[i + j];
                w.s[i + j] = u64(carry);
                carry >>= 64;
            }
            w.s[i + N] = u64(carry);
        }
        std::memset(w.t, 0, sizeof w.t);
        std::memcpy(w.t, w.sq, sizeof w.sq);
        limbs::Add<2 * N>(w.s, w.s, w.t);
        // s^3 / R'^2 against x / R'^2 modulo n (R' = 2^(128N) here).
        mn.Mul(w.t, w.s, w.s);
        mn.Mul(w.t, w.t, w.s);
        mn.FromMont(w.u, x);
        mn.FromMont(w.u, w.u);
        if (limbs::Equal<2 * N>(w.t, w.u)) {
            std::memcpy(c, w.s, sizeof w.s);
            return;
        }
        limbs::TMontgomery<2 * N> full(mn.Modulus());
        full.InitPowers();
        full.ToMont(w.t, x);
        full.Pow(w.u, w.t, d, 2 * N);
        full.FromMont(c, w.u);
    }
};
