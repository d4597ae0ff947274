// Modular power, the probabilistic primality test and random values.
//
// An odd modulus of up to 16 64-bit limbs goes through Montgomery arithmetic
// on fixed arrays; any other modulus through plain multiplication and
// division. Both give the same values.
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/HugeWordLimbs.h"
#include "AppCore/CryptoCore/Montgomery.h"
#include "AppCore/CryptoCore/Random.h"

namespace {

using limbs::u64;

// Sixteen 64-bit limbs make 1024 bits. Both dispatch tables get their length from this constant,
// so the same bound must be tested before either is indexed.
constexpr int kMaxMontgomeryLimbs = 16;

// The primes below 256, in ascending order: trial division relies on the order to stop early, and
// the first entries double as Miller-Rabin bases. At most 25 bases are requested, so base indexes
// stay within the table.
constexpr std::array<uint32_t, 54> kSmallPrimes = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,
    67,  71,  73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151,
    157, 163, 167, 173, 179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251};

// The limbs of a value as 64-bit limbs, wiped when released.
class TWiped64 {
public:
    // Two 32-bit limbs share one 64-bit limb, the even index in the low half. The size ignores
    // leading zero limbs while A.Used may count them, so the loop is bounded by both. A zero value
    // gives an empty vector.
    explicit TWiped64(const HugeWord& A) : v_(static_cast<size_t>(limbs::Limbs64Of(A)), 0) {
        for (int32_t i = 0; i < 2 * static_cast<int32_t>(v_.size()) && i < A.Used; ++i)
            v_[static_cast<size_t>(i / 2)] |= u64(A.Data[i]) << (32 * (i % 2));
    }
    ~TWiped64() {
        if (!v_.empty()) OPENSSL_cleanse(v_.data(), v_.size() * sizeof(u64));
    }
    TWiped64(const TWiped64&) = delete;
    TWiped64& operator=(const TWiped64&) = delete;
    const u64* data() const { return v_.data(); }
    int size() const { return static_cast<int>(v_.size()); }

private:
    std::vector<u64> v_;
};

// R = A^E mod M for odd M of N limbs (M > 1, E > 0).
template <int N>
void PowerModMontgomery(const HugeWord& A, const HugeWord& E, const HugeWord& M, HugeWord& R) {
    u64 m[N], a[N], r[N];
    limbs::Load<N>(m, M);
    HugeWord reduced;
    // Load keeps only 2 * N 32-bit limbs, so a larger A must be reduced first or its high limbs
    // would be lost.
    if (HugeWordCompare(A, M) >= 0) {
        HugeWordMod(A, M, reduced);
        limbs::Load<N>(a, reduced);
    } else {
        limbs::Load<N>(a, A);
    }
    limbs::TMontgomery<N> mont(m);
    // ToMont and Pow read the powers of R that this call computes, so it must come before them.
    mont.InitPowers();
    // The exponent keeps its own limb count and may be longer than the modulus.
    TWiped64 e(E);
    mont.ToMont(a, a);
    mont.Pow(r, a, e.data(), e.size());
    mont.FromMont(r, r);
    limbs::Store<N>(R, r);
    OPENSSL_cleanse(a, sizeof a);
    OPENSSL_cleanse(r, sizeof r);
    limbs::WipeStack();
}

template <int... I>
constexpr auto MakePowerTable(std::integer_sequence<int, I...>) {
    return std::array{&PowerModMontgomery<I + 1>...};
}
// Entry n - 1 is the instantiation for n limbs, so a one-limb modulus uses index 0.
constexpr auto kPowerTable = MakePowerTable(std::make_integer_sequence<int, kMaxMontgomeryLimbs>{});

// Square-and-multiply from the lowest exponent bit with plain products.
void PowerModPlain(const HugeWord& A, const HugeWord& E, const HugeWord& M, HugeWord& R) {
    HugeWord result, b, t;
    HugeWordAssignOne(result);
    HugeWordMod(A, M, b);
    const int32_t bits = HugeWordBitLength(E);
    for (int32_t i = 0; i < bits; ++i) {
        // b holds A^(2^i) mod M here. For E = 5, bits 0 and 2 are set, so the result is A * A^4.
        if (HugeWordIsBitSet(E, i)) {
            HugeWordMultiply(t, result, b);
            HugeWordMod(t, M, result);
        }
        // The square after the top bit would never be read, so it is skipped.
        if (i + 1 < bits) {
            HugeWordMultiply(t, b, b);
            HugeWordMod(t, M, b);
        }
    }
    R = std::move(result);
}

// Miller-Rabin with the first `trials` table primes as bases, for odd A of N
// limbs above every base.
template <int N>
TPrimality MillerRabin(const HugeWord& A, int trials) {
    u64 a[N], d[N], mOne[N], x[N], base[N];
    limbs::Load<N>(a, A);
    // a - 1 = d * 2^t with d odd.
    std::memcpy(d, a, sizeof d);
    d[0] &= ~u64(1);
    int t = 0;
    while (((d[t / 64] >> (t % 64)) & 1) == 0) ++t;
    for (int k = 0; k < t; ++k) {
        for (int i = 0; i < N - 1; ++i) d[i] = (d[i] >> 1) | (d[i + 1] << 63);
        d[N - 1] >>= 1;
    }
    limbs::TMontgomery<N> mont(a);
    mont.InitPowers();
    limbs::Sub<N>(mOne, a, mont.One());  // -1 in Montgomery form
    TPrimality result = TPrimality::ProbablePrime;
    for (int j = 0; j < trials && result != TPrimality::NotPrime; ++j) {
        std::memset(base, 0, sizeof base);
        base[0] = kSmallPrimes[static_cast<size_t>(j)];
        mont.ToMont(base, base);
        mont.Pow(x, base, d, N);
        if (limbs::Equal<N>(x, mont.One()) || limbs::Equal<N>(x, mOne)) continue;
        bool passed = false;
        for (int s = 1; s < t; ++s) {
            mont.Sqr(x, x);
            if (limbs::Equal<N>(x, mont.One())) break;
            if (limbs::Equal<N>(x, mOne)) {
                passed = true;
                break;
            }
        }
        if (!passed) result = TPrimality::NotPrime;
    }
    OPENSSL_cleanse(a, sizeof a);
    OPENSSL_cleanse(d, sizeof d);
    OPENSSL_cleanse(x, sizeof x);
    limbs::WipeStack();
    return result;
}

template <int... I>
constexpr auto MakeMillerRabinTable(std::integer_sequence<int, I...>) {
    return std::array{&MillerRabin<I + 1>...};
}
constexpr auto kMillerRabinTable = MakeMillerRabinTable(std::make_integer_sequence<int, kMaxMontgomeryLimbs>{});

// The same test through HugeWord operations, for values beyond the fixed sizes.
TPrimality MillerRabinPlain(const HugeWord& A, int trials) {
    // m stays A - 1, which is -1 modulo A in the comparisons below, while d is halved until odd.
    HugeWord m(A), d, x, base, t2;
    HugeWordSubtractWord32(m, 1);
    HugeWordAssign(d, m);
    int t = 0;
    while (HugeWordIsEven(d)) {
        HugeWordShr1(d);
        ++t;
    }
    for (int j = 0; j < trials; ++j) {
        HugeWordAssignWord32(base, kSmallPrimes[static_cast<size_t>(j)]);
        HugeWordPowerMod(base, d, A, x);
        if (HugeWordIsOne(x) || HugeWordEquals(x, m)) continue;
        bool passed = false;
        for (int s = 1; s < t; ++s) {
            HugeWordMultiply(t2, x, x);
            HugeWordMod(t2, A, x);
            if (HugeWordIsOne(x)) break;
            if (HugeWordEquals(x, m)) {
                passed = true;
                break;
            }
        }
        if (!passed) return TPrimality::NotPrime;
    }
    return TPrimality::ProbablePrime;
}

// Takes the limbs from the top down, carrying the remainder. It is below d, so shifting it by 32
// bits fits in 64. For limbs {5, 1} and d = 3, rem goes 1, then (2^32 + 5) % 3 = 0.
uint32_t ModSmall(const HugeWord& A, int32_t len, uint32_t d) {
    uint64_t rem = 0;
    for (int32_t i = len - 1; i >= 0; --i) rem = ((rem << 32) | A.Data[i]) % d;
    return static_cast<uint32_t>(rem);
}

// Floor of the square root; the loops correct any rounding in the floating-point estimate. 64-bit
// products matter, since 65536 * 65536 would wrap to zero in 32 bits.
uint32_t ISqrt(uint32_t v) {
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return static_cast<uint32_t>(r);
}

}  // namespace

void HugeWordPowerMod(const HugeWord& A, const HugeWord& E, const HugeWord& M, HugeWord& R) {
    // Tested before the modulus, so a zero exponent gives 1 without throwing even when M is zero.
    if (HugeWordIsZero(E)) {
        HugeWordAssignOne(R);
        return;
    }
    if (HugeWordIsZero(M)) throw EDivByZero();
    if (HugeWordIsOne(M)) {
        HugeWordAssignZero(R);
        return;
    }
    // The result is built in a local, so R may be the same object as A, E or M.
    HugeWord r;
    const int n = limbs::Limbs64Of(M);
    if (HugeWordIsOdd(M) && n <= kMaxMontgomeryLimbs)
        kPowerTable[static_cast<size_t>(n - 1)](A, E, M, r);
    else
        PowerModPlain(A, E, M, r);
    R = std::move(r);
}

TPrimality HugeWordIsProbablePrime(const HugeWord& A) {
    const int32_t len = hugeword::Length(A);
    if (len == 0 || HugeWordIsOne(A)) return TPrimality::NotPrime;
    // Two must be accepted before the even test rejects it.
    if (len == 1 && A.Data[0] == 2) return TPrimality::Prime;
    if (HugeWordIsEven(A)) return TPrimality::NotPrime;
    if (len == 1) {
        const uint32_t v = A.Data[0];
        // A prime above the limit proves v prime, as every smaller possible factor has been tried.
        // For v = 3 the limit is 2, so 3 is accepted before it could divide itself. Survivors from
        // 62500 up leave the loop undecided and go on to Miller-Rabin, already above every base.
        const uint32_t limit = ISqrt(v) + 1;
        for (size_t i = 1; i < kSmallPrimes.size(); ++i) {
            if (kSmallPrimes[i] > limit) return TPrimality::Prime;
            if (v % kSmallPrimes[i] == 0) return TPrimality::NotPrime;
        }
    } else {
        // Values here exceed 32 bits, so a zero remainder means a proper factor.
        for (size_t i = 1; i < kSmallPrimes.size(); ++i)
            if (ModSmall(A, len, kSmallPrimes[i]) == 0) return TPrimality::NotPrime;
    }
    const int32_t bits = HugeWordBitLength(A);
    // Larger values get fewer bases: 1024 bits uses 2, 3, 5 and 7, while anything under 256 bits
    // uses the primes up to 97.
    const int trials = bits >= 1024 ? 4 : bits >= 512 ? 8 : bits >= 256 ? 17 : 25;
    const int n = limbs::Limbs64Of(A);
    if (n <= kMaxMontgomeryLimbs) return kMillerRabinTable[static_cast<size_t>(n - 1)](A, trials);
    return MillerRabinPlain(A, trials);
}

// Every limb is overwritten, so the unfilled resize exposes no old contents. The top limb is not
// forced to be nonzero, so the normalised value may have fewer than N limbs.
void HugeWordRandomLimbs(HugeWord& A, int32_t N) {
    HugeWordResizeNoFill(A, N);
    for (int32_t i = 0; i < N; ++i) A.Data[i] = RandomWord32();
    HugeWordNormalise(A);
}
