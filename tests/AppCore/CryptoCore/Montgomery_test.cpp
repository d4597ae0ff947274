// The fixed-size kernels against the HugeWord operations, on random operands.
#include <gtest/gtest.h>

#include <random>

#include "AppCore/CryptoCore/Montgomery.h"
#include "HexNumber.h"

namespace {

using limbs::u64;

template <int N>
HugeWord ToHuge(const u64* a) {
    HugeWord x;
    limbs::Store<N>(x, a);
    return x;
}

// Random odd moduli of N limbs, some with the top bit set and some shorter,
// and operands below them, with m - 1 among the operands.
template <int N>
void CheckKernels(uint64_t seed) {
    std::mt19937_64 rng(seed);
    for (int iter = 0; iter < 60; ++iter) {
        u64 m[N], a[N], b[N];
        for (auto& x : m) x = rng();
        if (iter % 3 == 0) m[N - 1] |= u64(1) << 63;
        if (iter % 5 == 1) m[N - 1] >>= rng() % 63;
        m[N - 1] |= 1;
        m[0] |= 1;
        if (N == 1 && m[0] == 1) m[0] = 3;
        const HugeWord hm = ToHuge<N>(m);
        for (auto* v : {a, b}) {
            for (int i = 0; i < N; ++i) v[i] = rng();
            HugeWord h = ToHuge<N>(v), r;
            HugeWordMod(h, hm, r);
            limbs::Load<N>(v, r);
        }
        if (iter % 7 == 0) {
            std::copy(m, m + N, a);
            a[0] -= 1;
        }
        limbs::TMontgomery<N> mont(m);
        mont.InitPowers();
        // Mul(ToMont(a), b) = a*b mod m, by the fast and the portable product.
        u64 am[N], r1[N], r2[N];
        mont.ToMont(am, a);
        mont.Mul(r1, am, b);
        mont.MulPortable(r2, am, b);
        HugeWord prod, want;
        HugeWordMultiply(prod, ToHuge<N>(a), ToHuge<N>(b));
        HugeWordMod(prod, hm, want);
        ASSERT_EQ(ToHex(ToHuge<N>(r1)), ToHex(want)) << iter;
        ASSERT_EQ(ToHex(ToHuge<N>(r2)), ToHex(want)) << iter;
        // The square by its own kernel, and a product by R - 1.
        u64 s1[N], s2[N], ones[N];
        mont.Sqr(s1, am);
        mont.MulPortable(s2, am, am);
        ASSERT_EQ(ToHex(ToHuge<N>(s1)), ToHex(ToHuge<N>(s2))) << iter;
        std::fill(ones, ones + N, ~u64(0));
        mont.Mul(s1, am, ones);
        mont.MulPortable(s2, am, ones);
        ASSERT_EQ(ToHex(ToHuge<N>(s1)), ToHex(ToHuge<N>(s2))) << iter;
        // Redc of a 2N-limb value below m*R.
        u64 wide[2 * N] = {}, red[N];
        std::copy(a, a + N, wide);
        std::copy(b, b + N, wide + N);
        mont.Redc(red, wide);  // wide/R; one product by R^2 gives wide mod m
        mont.ToMont(red, red);
        HugeWordMod(ToHuge<2 * N>(wide), hm, want);
        ASSERT_EQ(ToHex(ToHuge<N>(red)), ToHex(want)) << iter;
        // Power with the exponent b.
        u64 p[N];
        mont.Pow(p, am, b, N);
        mont.FromMont(p, p);
        HugeWordPowerMod(ToHuge<N>(a), ToHuge<N>(b), hm, want);
        if (HugeWordIsZero(ToHuge<N>(b))) HugeWordAssignOne(want);
        ASSERT_EQ(ToHex(ToHuge<N>(p)), ToHex(want)) << iter;
        // Inverse, where one exists.
        u64 inv[N];
        HugeWord hinv;
        const bool exists = !HugeWordIsZero(ToHuge<N>(a)) && HugeWordInverseMod(ToHuge<N>(a), hm, hinv);
        ASSERT_EQ(!HugeWordIsZero(ToHuge<N>(a)) && mont.InverseMont(inv, a), exists) << iter;
        if (exists) {
            mont.FromMont(inv, inv);
            ASSERT_EQ(ToHex(ToHuge<N>(inv)), ToHex(hinv)) << iter;
        }
    }
}

TEST(Montgomery, KernelsMatchPlainArithmetic) {
    CheckKernels<1>(1);
    CheckKernels<4>(4);
    CheckKernels<8>(8);
}

}  // namespace
