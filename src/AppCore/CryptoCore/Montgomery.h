// Fixed-size arithmetic on N 64-bit limbs (least significant first) for the hot
// paths of RSA and of the primality test: Montgomery multiplication and
// reduction, and windowed modular power. Everything lives in fixed arrays on
// the stack; nothing allocates.
#pragma once

#include <openssl/crypto.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "AppCore/CryptoCore/HugeWord.h"

namespace limbs {

using u64 = uint64_t;
using u128 = unsigned __int128;

template <int N>
inline bool IsZero(const u64* a) {
    u64 x = 0;
    for (int i = 0; i < N; ++i) x |= a[i];
    return x == 0;
}

template <int N>
inline bool Equal(const u64* a, const u64* b) {
    u64 x = 0;
    for (int i = 0; i < N; ++i) x |= a[i] ^ b[i];
    return x == 0;
}

// a >= b.
template <int N>
inline bool GreaterOrEqual(const u64* a, const u64* b) {
    for (int i = N - 1; i >= 0; --i)
        if (a[i] != b[i]) return a[i] > b[i];
    return true;
}

// r = a - b; returns the borrow out of the top (0 or 1).
template <int N>
inline u64 Sub(u64* r, const u64* a, const u64* b) {
#if defined(__x86_64__)
    unsigned char borrow = 0;
    for (int i = 0; i < N; ++i) {
        unsigned long long x;
        borrow = _subborrow_u64(borrow, a[i], b[i], &x);
        r[i] = x;
    }
    return borrow;
#else
    u64 borrow = 0;
    for (int i = 0; i < N; ++i) {
        u128 x = u128(a[i]) - b[i] - borrow;
        r[i] = u64(x);
        borrow = u64(x >> 64) & 1;
    }
    return borrow;
#endif
}

// r = a + b; returns the carry out of the top.
template <int N>
inline u64 Add(u64* r, const u64* a, const u64* b) {
#if defined(__x86_64__)
    unsigned char carry = 0;
    for (int i = 0; i < N; ++i) {
        unsigned long long x;
        carry = _addcarry_u64(carry, a[i], b[i], &x);
        r[i] = x;
    }
    return carry;
#else
    u64 carry = 0;
    for (int i = 0; i < N; ++i) {
        u128 x = u128(a[i]) + b[i] + carry;
        r[i] = u64(x);
        carry = u64(x >> 64);
    }
    return carry;
#endif
}

// r = mask ? a : b, for a mask of all ones or all zeros.
template <int N>
inline void Select(u64* r, u64 mask, const u64* a, const u64* b) {
    for (int i = 0; i < N; ++i) r[i] = (a[i] & mask) | (b[i] & ~mask);
}

// a = -a in two's complement.
template <int N>
inline void Negate(u64* a) {
    u64 carry = 1;
    for (int i = 0; i < N; ++i) {
        const u128 x = u128(~a[i]) + carry;
        a[i] = u64(x);
        carry = u64(x >> 64);
    }
}

// a = a / 2.
template <int N>
inline void Shr1(u64* a) {
    for (int i = 0; i < N - 1; ++i) a[i] = (a[i] >> 1) | (a[i + 1] << 63);
    a[N - 1] >>= 1;
}

// a = 2a (the top bit is lost).
template <int N>
inline void Shl1(u64* a) {
    for (int i = N - 1; i > 0; --i) a[i] = (a[i] << 1) | (a[i - 1] >> 63);
    a[0] <<= 1;
}

template <int N>
inline int BitLength(const u64* a) {
    for (int i = N - 1; i >= 0; --i)
        if (a[i]) return 64 * i + 64 - std::countl_zero(a[i]);
    return 0;
}

// Number of 64-bit limbs that a value's limbs need (leading zeros dropped).
inline int Limbs64Of(const HugeWord& A) {
    int n = A.Used;
    while (n > 0 && A.Data[n - 1] == 0) --n;
    return (n + 1) / 2;
}

// Writes the value into N 64-bit limbs (the value must fit).
template <int N>
inline void Load(u64* out, const HugeWord& A) {
    std::memset(out, 0, sizeof(u64) * N);
    int n = A.Used < 2 * N ? A.Used : 2 * N;
    for (int i = 0; i < n; ++i) out[i / 2] |= u64(A.Data[i]) << (32 * (i % 2));
}

// The value of N 64-bit limbs, normalised.
template <int N>
inline void Store(HugeWord& A, const u64* in) {
    HugeWordResizeNoFill(A, 2 * N);
    for (int i = 0; i < 2 * N; ++i) A.Data[i] = uint32_t(in[i / 2] >> (32 * (i % 2)));
    HugeWordNormalise(A);
}

// The assembly kernels are built by g++ only: clang's register allocator
// cannot fit them when it instruments the code (the fuzz build), and the
// portable kernels below give the same results.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TEVRO_HAVE_ADX_ASM 1

// True when the processor has MULX (BMI2) and ADCX/ADOX (ADX).
// (CPUID leaf 7: EBX bit 8 is BMI2, bit 19 is ADX.)
inline const bool kHasAdx = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b >> 8 & 1) != 0 && (b >> 19 & 1) != 0;
}();

// One round of the 8-limb Montgomery product: t += a * b[i], then t += q * m
// with q = t0 * minv, each as MULX products summed by two carry chains (ADCX
// for the low halves, ADOX for the high halves). The operands sit in one
// block (a at 0, m at 64, b at 128, minv at 192) so that one base register
// serves them all, and ten registers rotate (t0 ends each round as zero).
#define TEVRO_MONT8_ROUND(T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, OFF) \
    "movq " OFF "(%[base]), %%rdx\n\t"     \
    "xorl %k[lo], %k[lo]\n\t"              \
    "mulxq 0(%[base]), %[lo], %[hi]\n\t"   \
    "adcxq %[lo], %" T0 "\n\t"             \
    "adoxq %[hi], %" T1 "\n\t"             \
    "mulxq 8(%[base]), %[lo], %[hi]\n\t"   \
    "adcxq %[lo], %" T1 "\n\t"             \
    "adoxq %[hi], %" T2 "\n\t"             \
    "mulxq 16(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T2 "\n\t"             \
    "adoxq %[hi], %" T3 "\n\t"             \
    "mulxq 24(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T3 "\n\t"             \
    "adoxq %[hi], %" T4 "\n\t"             \
    "mulxq 32(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T4 "\n\t"             \
    "adoxq %[hi], %" T5 "\n\t"             \
    "mulxq 40(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T5 "\n\t"             \
    "adoxq %[hi], %" T6 "\n\t"             \
    "mulxq 48(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T6 "\n\t"             \
    "adoxq %[hi], %" T7 "\n\t"             \
    "mulxq 56(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T7 "\n\t"             \
    "adoxq %[hi], %" T8 "\n\t"             \
    "movl $0, %k[lo]\n\t"                  \
    "adoxq %[lo], %" T9 "\n\t"             \
    "adcxq %[lo], %" T8 "\n\t"             \
    "adcxq %[lo], %" T9 "\n\t"             \
    "movq %" T0 ", %%rdx\n\t"              \
    "imulq 192(%[base]), %%rdx\n\t"        \
    "xorl %k[lo], %k[lo]\n\t"              \
    "mulxq 64(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T0 "\n\t"             \
    "adoxq %[hi], %" T1 "\n\t"             \
    "mulxq 72(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T1 "\n\t"             \
    "adoxq %[hi], %" T2 "\n\t"             \
    "mulxq 80(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T2 "\n\t"             \
    "adoxq %[hi], %" T3 "\n\t"             \
    "mulxq 88(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T3 "\n\t"             \
    "adoxq %[hi], %" T4 "\n\t"             \
    "mulxq 96(%[base]), %[lo], %[hi]\n\t"  \
    "adcxq %[lo], %" T4 "\n\t"             \
    "adoxq %[hi], %" T5 "\n\t"             \
    "mulxq 104(%[base]), %[lo], %[hi]\n\t" \
    "adcxq %[lo], %" T5 "\n\t"             \
    "adoxq %[hi], %" T6 "\n\t"             \
    "mulxq 112(%[base]), %[lo], %[hi]\n\t" \
    "adcxq %[lo], %" T6 "\n\t"             \
    "adoxq %[hi], %" T7 "\n\t"             \
    "mulxq 120(%[base]), %[lo], %[hi]\n\t" \
    "adcxq %[lo], %" T7 "\n\t"             \
    "adoxq %[hi], %" T8 "\n\t"             \
    "movl $0, %k[lo]\n\t"                  \
    "adoxq %[lo], %" T9 "\n\t"             \
    "adcxq %[lo], %" T8 "\n\t"             \
    "adcxq %[lo], %" T9 "\n\t"

// t[0..7] = a*b/R before the final subtraction, t[8] the top bit (0 or 1).
inline void Mul8Adx(u64* t, const u64* a, const u64* b, const u64* m, u64 minv) {
    struct {
        u64 a[8], m[8], b[8], minv;
    } in;
    std::memcpy(in.a, a, sizeof in.a);
    std::memcpy(in.m, m, sizeof in.m);
    std::memcpy(in.b, b, sizeof in.b);
    in.minv = minv;
    u64 t0 = 0, t1 = 0, t2 = 0, t3 = 0, t4 = 0, t5 = 0, t6 = 0, t7 = 0, t8 = 0, t9 = 0, lo, hi;
    asm(TEVRO_MONT8_ROUND("[t0]", "[t1]", "[t2]", "[t3]", "[t4]", "[t5]", "[t6]", "[t7]", "[t8]", "[t9]", "128")
        TEVRO_MONT8_ROUND("[t1]", "[t2]", "[t3]", "[t4]", "[t5]", "[t6]", "[t7]", "[t8]", "[t9]", "[t0]", "136")
        TEVRO_MONT8_ROUND("[t2]", "[t3]", "[t4]", "[t5]", "[t6]", "[t7]", "[t8]", "[t9]", "[t0]", "[t1]", "144")
        TEVRO_MONT8_ROUND("[t3]", "[t4]", "[t5]", "[t6]", "[t7]", "[t8]", "[t9]", "[t0]", "[t1]", "[t2]", "152")
        TEVRO_MONT8_ROUND("[t4]", "[t5]", "[t6]", "[t7]", "[t8]", "[t9]", "[t0]", "[t1]", "[t2]", "[t3]", "160")
        TEVRO_MONT8_ROUND("[t5]", "[t6]", "[t7]", "[t8]", "[t9]", "[t0]", "[t1]", "[t2]", "[t3]", "[t4]", "168")
        TEVRO_MONT8_ROUND("[t6]", "[t7]", "[t8]", "[t9]", "[t0]", "[t1]", "[t2]", "[t3]", "[t4]", "[t5]", "176")
        TEVRO_MONT8_ROUND("[t7]", "[t8]", "[t9]", "[t0]", "[t1]", "[t2]", "[t3]", "[t4]", "[t5]", "[t6]", "184")
        : [t0] "+r"(t0), [t1] "+r"(t1), [t2] "+r"(t2), [t3] "+r"(t3), [t4] "+r"(t4), [t5] "+r"(t5), [t6] "+r"(t6),
          [t7] "+r"(t7), [t8] "+r"(t8), [t9] "+r"(t9), [lo] "=&r"(lo), [hi] "=&r"(hi)
        : [base] "r"(&in)
        : "rdx", "cc", "memory");
    t[0] = t8;
    t[1] = t9;
    t[2] = t0;
    t[3] = t1;
    t[4] = t2;
    t[5] = t3;
    t[6] = t4;
    t[7] = t5;
    t[8] = t6;
}
#undef TEVRO_MONT8_ROUND

// The 4-limb Montgomery product and square, fully reduced: the 8-word
// product first, then four reduction rounds and the final subtraction by
// CMOV. Reduction round i adds q*m at word i (q = t_i * minv) and leaves the
// carries meant for word i+5 in the register of word i (zero by then), which
// round i+1 adds in; (t4..t7, t3) ends below 2m.
#define TEVRO_MONT4_REDUCE(TI, TI1, TI2, TI3, TI4, CPREV) \
    "movq %" TI ", %%rdx\n\t"                             \
    "imulq %[minv], %%rdx\n\t"                            \
    "xorl %k[lo], %k[lo]\n\t"                             \
    "mulxq 0(%[m]), %[lo], %[hi]\n\t"                     \
    "adcxq %[lo], %" TI "\n\t"                            \
    "adoxq %[hi], %" TI1 "\n\t"                           \
    "mulxq 8(%[m]), %[lo], %[hi]\n\t"                     \
    "adcxq %[lo], %" TI1 "\n\t"                           \
    "adoxq %[hi], %" TI2 "\n\t"                           \
    "mulxq 16(%[m]), %[lo], %[hi]\n\t"                    \
    "adcxq %[lo], %" TI2 "\n\t"                           \
    "adoxq %[hi], %" TI3 "\n\t"                           \
    "mulxq 24(%[m]), %[lo], %[hi]\n\t"                    \
    "adcxq %[lo], %" TI3 "\n\t"                           \
    "adoxq %[hi], %" TI4 "\n\t"                           \
    "adcxq " CPREV ", %" TI4 "\n\t"                       \
    "adoxq %[z], %" TI "\n\t"                             \
    "adcxq %[z], %" TI "\n\t"
#define TEVRO_MONT4_REDUCE_ALL                                        \
    TEVRO_MONT4_REDUCE("[t0]", "[t1]", "[t2]", "[t3]", "[t4]", "%[z]")  \
    TEVRO_MONT4_REDUCE("[t1]", "[t2]", "[t3]", "[t4]", "[t5]", "%[t0]") \
    TEVRO_MONT4_REDUCE("[t2]", "[t3]", "[t4]", "[t5]", "[t6]", "%[t1]") \
    TEVRO_MONT4_REDUCE("[t3]", "[t4]", "[t5]", "[t6]", "[t7]", "%[t2]") \
    "movq %[t4], %[t0]\n\t"                                           \
    "movq %[t5], %[t1]\n\t"                                           \
    "movq %[t6], %[t2]\n\t"                                           \
    "movq %[t7], %[lo]\n\t"                                           \
    "subq 0(%[m]), %[t0]\n\t"                                         \
    "sbbq 8(%[m]), %[t1]\n\t"                                         \
    "sbbq 16(%[m]), %[t2]\n\t"                                        \
    "sbbq 24(%[m]), %[lo]\n\t"                                        \
    "sbbq $0, %[t3]\n\t"                                              \
    "cmovncq %[t0], %[t4]\n\t"                                        \
    "cmovncq %[t1], %[t5]\n\t"                                        \
    "cmovncq %[t2], %[t6]\n\t"                                        \
    "cmovncq %[lo], %[t7]\n\t"
// Row i of the product: t_i..t_{i+4} += a * b[i], t_{i+4} fresh; A names
// the register that points at a.
#define TEVRO_MONT4_ROW(OFF, A, TI, TI1, TI2, TI3, TI4) \
    "movq " OFF "(%[b]), %%rdx\n\t"                     \
    "xorl %k" TI4 ", %k" TI4 "\n\t"                     \
    "mulxq 0(%" A "), %[lo], %[hi]\n\t"                 \
    "adcxq %[lo], %" TI "\n\t"                          \
    "adoxq %[hi], %" TI1 "\n\t"                         \
    "mulxq 8(%" A "), %[lo], %[hi]\n\t"                 \
    "adcxq %[lo], %" TI1 "\n\t"                         \
    "adoxq %[hi], %" TI2 "\n\t"                         \
    "mulxq 16(%" A "), %[lo], %[hi]\n\t"                \
    "adcxq %[lo], %" TI2 "\n\t"                         \
    "adoxq %[hi], %" TI3 "\n\t"                         \
    "mulxq 24(%" A "), %[lo], %[hi]\n\t"                \
    "adcxq %[lo], %" TI3 "\n\t"                         \
    "adoxq %[hi], %" TI4 "\n\t"                         \
    "adcxq %[z], %" TI4 "\n\t"

inline constexpr u64 kZeroWord = 0;

// r = a*b/R mod m. One register points first at a and then at m (read from
// memory between the two phases), so that twelve registers suffice also in
// builds that keep a frame pointer.
inline void Mul4Adx(u64* r, const u64* a, const u64* b, const u64* m, u64 minv) {
    u64 t0, t1, t2, t3, t4, t5, t6, t7, lo, hi;
    const u64* p = a;
    asm("movq 0(%[b]), %%rdx\n\t"
        "mulxq 0(%[m]), %[t0], %[t1]\n\t"
        "mulxq 8(%[m]), %[lo], %[t2]\n\t"
        "addq %[lo], %[t1]\n\t"
        "mulxq 16(%[m]), %[lo], %[t3]\n\t"
        "adcq %[lo], %[t2]\n\t"
        "mulxq 24(%[m]), %[lo], %[t4]\n\t"
        "adcq %[lo], %[t3]\n\t"
        "adcq $0, %[t4]\n\t"
        TEVRO_MONT4_ROW("8", "[m]", "[t1]", "[t2]", "[t3]", "[t4]", "[t5]")
        TEVRO_MONT4_ROW("16", "[m]", "[t2]", "[t3]", "[t4]", "[t5]", "[t6]")
        TEVRO_MONT4_ROW("24", "[m]", "[t3]", "[t4]", "[t5]", "[t6]", "[t7]")
        "movq %[mp], %[m]\n\t"
        TEVRO_MONT4_REDUCE_ALL
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5),
          [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi), [m] "+r"(p)
        : [b] "r"(b), [mp] "m"(m), [minv] "m"(minv), [z] "m"(kZeroWord)
        : "rdx", "cc", "memory");
    r[0] = t4;
    r[1] = t5;
    r[2] = t6;
    r[3] = t7;
}

// r = a*a/R mod m: six cross products doubled and four squares (ten MULX
// instead of sixteen) make the 8-word product.
inline void Sqr4Adx(u64* r, const u64* a, const u64* m, u64 minv) {
    u64 t0, t1, t2, t3, t4, t5, t6, t7, lo, hi;
    asm(// Cross products a0*a1..a3, a1*a2, a1*a3, a2*a3 into t1..t6.
        "movq 0(%[a]), %%rdx\n\t"
        "mulxq 8(%[a]), %[t1], %[t2]\n\t"
        "mulxq 16(%[a]), %[lo], %[t3]\n\t"
        "addq %[lo], %[t2]\n\t"
        "mulxq 24(%[a]), %[lo], %[t4]\n\t"
        "adcq %[lo], %[t3]\n\t"
        "adcq $0, %[t4]\n\t"
        "movq 8(%[a]), %%rdx\n\t"
        "xorl %k[t5], %k[t5]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[t3]\n\t"
        "adoxq %[hi], %[t4]\n\t"
        "mulxq 24(%[a]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[t4]\n\t"
        "adoxq %[hi], %[t5]\n\t"
        "adcq $0, %[t5]\n\t"
        "movq 16(%[a]), %%rdx\n\t"
        "mulxq 24(%[a]), %[lo], %[t6]\n\t"
        "addq %[lo], %[t5]\n\t"
        "adcq $0, %[t6]\n\t"
        // Doubled (carry chain) with the squares added (overflow chain).
        "xorl %k[t7], %k[t7]\n\t"
        "movq 0(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[t0], %[hi]\n\t"
        "adcxq %[t1], %[t1]\n\t"
        "adoxq %[hi], %[t1]\n\t"
        "movq 8(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcxq %[t2], %[t2]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[t3], %[t3]\n\t"
        "adoxq %[hi], %[t3]\n\t"
        "movq 16(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcxq %[t4], %[t4]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[t5], %[t5]\n\t"
        "adoxq %[hi], %[t5]\n\t"
        "movq 24(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcxq %[t6], %[t6]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[t7], %[t7]\n\t"
        "adoxq %[hi], %[t7]\n\t"
        TEVRO_MONT4_REDUCE_ALL
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5),
          [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi)
        : [a] "r"(a), [m] "r"(m), [minv] "m"(minv), [z] "m"(kZeroWord)
        : "rdx", "cc", "memory");
    r[0] = t4;
    r[1] = t5;
    r[2] = t6;
    r[3] = t7;
}
#undef TEVRO_MONT4_ROW
#undef TEVRO_MONT4_REDUCE_ALL
#undef TEVRO_MONT4_REDUCE
#endif

// Overwrites the stack below the caller's frame with zeros: the single
// products leave their temporaries there, and every operation on secret values
// calls this once at its end instead of wiping each product's own.
[[gnu::noinline]] inline void WipeStack() {
    unsigned char area[8192];
    OPENSSL_cleanse(area, sizeof area);
}

// Arithmetic modulo an odd m > 1 of at most N limbs, with R = 2^(64N).
// Values in Montgomery form are x*R mod m; every input must be below m.
template <int N>
class TMontgomery {
public:
    explicit TMontgomery(const u64* m) {
        std::memcpy(m_, m, sizeof m_);
        u64 inv = m_[0];
        for (int i = 0; i < 5; ++i) inv *= 2 - m_[0] * inv;
        minv_ = ~inv + 1;
    }
    ~TMontgomery() { OPENSSL_cleanse(this, sizeof *this); }
    TMontgomery(const TMontgomery&) = delete;
    TMontgomery& operator=(const TMontgomery&) = delete;

    // Computes R mod m and R^2 mod m, needed by ToMont, One and Pow.
    void InitPowers() {
        int len = BitLength<N>(m_);
        u64 x[N] = {};
        x[(len - 1) / 64] = u64(1) << ((len - 1) % 64);
        for (int i = 0; i < 64 * N - len + 1; ++i) Double(x);
        std::memcpy(one_, x, sizeof one_);
        // From 2^N * R, six Montgomery squarings give 2^(64N) * R = R^2.
        for (int i = 0; i < N; ++i) Double(x);
        for (int i = 0; i < 6; ++i) Mul(x, x, x);
        std::memcpy(rr_, x, sizeof rr_);
        OPENSSL_cleanse(x, sizeof x);
    }

    const u64* Modulus() const { return m_; }
    const u64* One() const { return one_; }
    const u64* RR() const { return rr_; }

    // r = a*b/R mod m, for a below m and b below R (or the other way round).
    // r may be a or b.
    void Mul(u64* r, const u64* a, const u64* b) const {
#if defined(TEVRO_HAVE_ADX_ASM)
        if constexpr (N == 4) {
            if (kHasAdx) {
                Mul4Adx(r, a, b, m_, minv_);
                return;
            }
        }
        if constexpr (N == 8) {
            if (kHasAdx) {
                u64 t[N + 1];
                Mul8Adx(t, a, b, m_, minv_);
                Finish(r, t, t[N]);
                return;
            }
        }
#endif
        MulPortable(r, a, b);
    }

    // r = a*a/R mod m, for a below m. r may be a.
    void Sqr(u64* r, const u64* a) const {
#if defined(TEVRO_HAVE_ADX_ASM)
        if constexpr (N == 4) {
            if (kHasAdx) {
                Sqr4Adx(r, a, m_, minv_);
                return;
            }
        }
#endif
        Mul(r, a, a);
    }

    // The same product in portable code (operand scanning).
    void MulPortable(u64* r, const u64* a, const u64* b) const {
        u64 t[N + 2] = {};
        for (int i = 0; i < N; ++i) {
            u128 c = 0;
            const u64 bi = b[i];
            for (int j = 0; j < N; ++j) {
                c += u128(a[j]) * bi + t[j];
                t[j] = u64(c);
                c >>= 64;
            }
            c += t[N];
            t[N] = u64(c);
            t[N + 1] = u64(c >> 64);
            const u64 q = t[0] * minv_;
            c = u128(q) * m_[0] + t[0];
            c >>= 64;
            for (int j = 1; j < N; ++j) {
                c += u128(q) * m_[j] + t[j];
                t[j - 1] = u64(c);
                c >>= 64;
            }
            c += t[N];
            t[N - 1] = u64(c);
            t[N] = t[N + 1] + u64(c >> 64);
        }
        Finish(r, t, t[N]);
    }

    // r = t/R mod m for a 2N-limb t below m*R.
    void Redc(u64* r, const u64* in) const {
        u64 t[2 * N + 1];
        std::memcpy(t, in, sizeof(u64) * 2 * N);
        t[2 * N] = 0;
        for (int i = 0; i < N; ++i) {
            const u64 q = t[i] * minv_;
            u128 c = 0;
            for (int j = 0; j < N; ++j) {
                c += u128(q) * m_[j] + t[i + j];
                t[i + j] = u64(c);
                c >>= 64;
            }
            for (int k = i + N; k <= 2 * N; ++k) {
                c += t[k];
                t[k] = u64(c);
                c >>= 64;
            }
        }
        Finish(r, t + N, t[2 * N]);
    }

    void ToMont(u64* r, const u64* a) const { Mul(r, a, rr_); }
    // r = a^3 mod m for a below m (neither in Montgomery form): a*R, then
    // a^2, then a^3 by three products. Needs InitPowers.
    void Cube(u64* r, const u64* a) const {
        u64 aR[N];
        ToMont(aR, a);
        Mul(r, aR, a);
        Mul(r, r, aR);
    }
    void FromMont(u64* r, const u64* a) const {
        static constexpr u64 kOne[N] = {1};
        Mul(r, a, kOne);
    }

    // r = aM^e in Montgomery form (e of eLimbs limbs; e = 0 gives One). Fixed
    // 4-bit windows, every table entry read for every window.
    void Pow(u64* r, const u64* aM, const u64* e, int eLimbs) const {
        int bits = 0;
        for (int i = eLimbs - 1; i >= 0 && bits == 0; --i)
            if (e[i]) bits = 64 * i + 64 - std::countl_zero(e[i]);
        if (bits == 0) {
            std::memcpy(r, one_, sizeof one_);
            return;
        }
        u64 table[16][N];
        std::memcpy(table[0], one_, sizeof one_);
        std::memcpy(table[1], aM, sizeof table[1]);
        for (int i = 2; i < 16; ++i) Mul(table[i], table[i - 1], aM);
        u64 acc[N], pick[N];
        int w = (bits - 1) / 4;
        Pick(acc, table, Window(e, w));
        while (--w >= 0) {
            for (int i = 0; i < 4; ++i) Sqr(acc, acc);
            Pick(pick, table, Window(e, w));
            Mul(acc, acc, pick);
        }
        std::memcpy(r, acc, sizeof acc);
        OPENSSL_cleanse(table, sizeof table);
        OPENSSL_cleanse(acc, sizeof acc);
        OPENSSL_cleanse(pick, sizeof pick);
    }

    // x = a^-1 * R mod m, the inverse in Montgomery form, for 0 < a < m;
    // false when gcd(a, m) is not one. Needs InitPowers.
    //
    // Binary GCD on (a, m) in rounds of 31 steps: each round runs on 64-bit
    // words made of the low 31 bits and the top 33 bits of the two values,
    // collects the steps as factors f and g (|f| + |g| <= 2^31), and then
    // applies them once to the full values. u and v follow with a ≡ u*y and
    // b ≡ v*y (mod m), each round's division by 2^31 done modulo m.
    bool InverseMont(u64* x, const u64* y) const {
        struct TWork {
            u64 a[N + 1], b[N + 1], u[N + 1], v[N + 1], na[N + 1], nb[N + 1];
            ~TWork() { OPENSSL_cleanse(this, sizeof *this); }
        } w{};
        std::memcpy(w.a, y, sizeof(u64) * N);
        std::memcpy(w.b, m_, sizeof(u64) * N);
        w.u[0] = 1;
        const u64 minv31 = minv_ & 0x7FFFFFFF;  // -1/m mod 2^31
        const int rounds = (128 * N) / 31 + 4;
        for (int round = 0; round < rounds && !IsZero<N>(w.a); ++round) {
            u64 both[N];
            for (int i = 0; i < N; ++i) both[i] = w.a[i] | w.b[i];
            const int n = std::max(BitLength<N>(both), 64);
            u64 ab = (w.a[0] & 0x7FFFFFFF) | (Window33(w.a, n - 33) << 31);
            u64 bb = (w.b[0] & 0x7FFFFFFF) | (Window33(w.b, n - 33) << 31);
            int64_t f0 = 1, g0 = 0, f1 = 0, g1 = 1;
            for (int j = 0; j < 31; ++j) {
                const u64 odd = u64(0) - (ab & 1);
                const u64 swap = odd & (u64(0) - u64(ab < bb));
                const u64 t = (ab ^ bb) & swap;
                ab ^= t;
                bb ^= t;
                const int64_t sw = static_cast<int64_t>(swap);
                const int64_t tf = (f0 ^ f1) & sw, tg = (g0 ^ g1) & sw;
                f0 ^= tf;
                f1 ^= tf;
                g0 ^= tg;
                g1 ^= tg;
                const int64_t so = static_cast<int64_t>(odd);
                ab -= bb & odd;
                f0 -= f1 & so;
                g0 -= g1 & so;
                ab >>= 1;
                f1 *= 2;
                g1 *= 2;
            }
            LinearShift(w.na, w.a, w.b, f0, g0);
            LinearShift(w.nb, w.a, w.b, f1, g1);
            if (static_cast<int64_t>(w.na[N]) < 0) {
                Negate<N + 1>(w.na);
                f0 = -f0;
                g0 = -g0;
            }
            if (static_cast<int64_t>(w.nb[N]) < 0) {
                Negate<N + 1>(w.nb);
                f1 = -f1;
                g1 = -g1;
            }
            std::memcpy(w.a, w.na, sizeof w.a);
            std::memcpy(w.b, w.nb, sizeof w.b);
            LinearModShift(w.na, w.u, w.v, f0, g0, minv31);
            LinearModShift(w.nb, w.u, w.v, f1, g1, minv31);
            std::memcpy(w.u, w.na, sizeof w.u);
            std::memcpy(w.v, w.nb, sizeof w.v);
        }
        static constexpr u64 kOne[N + 1] = {1};
        if (!IsZero<N>(w.a) || !Equal<N + 1>(w.b, kOne)) return false;  // b is gcd(y, m)
        Mul(x, w.v, rr_);
        return true;
    }

    // x.Mul(rx, ax, bx) and y.Mul(ry, ay, by): two independent chains that the
    // processor overlaps.
    static void MulPair(const TMontgomery& x, u64* rx, const u64* ax, const u64* bx, const TMontgomery& y, u64* ry,
                        const u64* ay, const u64* by) {
        x.Mul(rx, ax, bx);
        y.Mul(ry, ay, by);
    }

    // rx = axM^ex modulo x and ry = ayM^ey modulo y (Montgomery forms, both
    // exponents of N limbs), computed side by side as Pow does each.
    static void PowPair(const TMontgomery& x, u64* rx, const u64* axM, const u64* ex, const TMontgomery& y, u64* ry,
                        const u64* ayM, const u64* ey) {
        const int bits = std::max(BitLength<N>(ex), BitLength<N>(ey));
        if (bits == 0) {
            std::memcpy(rx, x.one_, sizeof x.one_);
            std::memcpy(ry, y.one_, sizeof y.one_);
            return;
        }
        struct TTables {
            u64 x[16][N], y[16][N], accX[N], accY[N], pickX[N], pickY[N];
            ~TTables() { OPENSSL_cleanse(this, sizeof *this); }
        } w;
        std::memcpy(w.x[0], x.one_, sizeof x.one_);
        std::memcpy(w.y[0], y.one_, sizeof y.one_);
        std::memcpy(w.x[1], axM, sizeof w.x[1]);
        std::memcpy(w.y[1], ayM, sizeof w.y[1]);
        for (int i = 2; i < 16; ++i) MulPair(x, w.x[i], w.x[i - 1], axM, y, w.y[i], w.y[i - 1], ayM);
        int k = (bits - 1) / 4;
        Pick(w.accX, w.x, Window(ex, k));
        Pick(w.accY, w.y, Window(ey, k));
        while (--k >= 0) {
            for (int i = 0; i < 4; ++i) {
                x.Sqr(w.accX, w.accX);
                y.Sqr(w.accY, w.accY);
            }
            Pick(w.pickX, w.x, Window(ex, k));
            Pick(w.pickY, w.y, Window(ey, k));
            MulPair(x, w.accX, w.accX, w.pickX, y, w.accY, w.accY, w.pickY);
        }
        std::memcpy(rx, w.accX, sizeof w.accX);
        std::memcpy(ry, w.accY, sizeof w.accY);
    }

private:
    // r = t mod m for t (N limbs plus a top word) below 2m.
    void Finish(u64* r, const u64* t, u64 top) const {
        u64 d[N];
        const u64 borrow = Sub<N>(d, t, m_);
        const u64 mask = u64(0) - u64((top | (borrow ^ 1)) != 0);
        Select<N>(r, mask, d, t);
    }
    // x = 2x mod m, for x below m.
    void Double(u64* x) const {
        const u64 top = x[N - 1] >> 63;
        for (int i = N - 1; i > 0; --i) x[i] = (x[i] << 1) | (x[i - 1] >> 63);
        x[0] <<= 1;
        Finish(x, x, top);
    }
    // Bits pos .. pos+32 of an N-limb value (pos >= 0, pos + 33 <= 64N).
    static u64 Window33(const u64* a, int pos) {
        const int limb = pos / 64, shift = pos % 64;
        u64 v = a[limb] >> shift;
        if (shift > 31 && limb + 1 < N) v |= a[limb + 1] << (64 - shift);
        return v & ((u64(1) << 33) - 1);
    }
    // r = (x*f + y*g) / 2^31 as an (N+1)-limb two's complement value, for
    // x*f + y*g divisible by 2^31.
    static void LinearShift(u64* r, const u64* x, const u64* y, int64_t f, int64_t g) {
        LinearCombination(r, x, y, f, g);
        ShiftRight31(r);
    }
    // r = (u*f + v*g) / 2^31 mod m, for u and v below m and |f| + |g| <= 2^31.
    void LinearModShift(u64* r, const u64* u, const u64* v, int64_t f, int64_t g, u64 minv31) const {
        LinearCombination(r, u, v, f, g);
        // Adding k*m makes the value divisible by 2^31; the quotient lies
        // between -m and 2m.
        const u64 k = ((r[0] & 0x7FFFFFFF) * minv31) & 0x7FFFFFFF;
        u128 c = 0;
        for (int i = 0; i < N; ++i) {
            c += u128(k) * m_[i] + r[i];
            r[i] = u64(c);
            c >>= 64;
        }
        r[N] += u64(c);
        ShiftRight31(r);
        u64 mm[N + 1];
        std::memcpy(mm, m_, sizeof m_);
        mm[N] = 0;
        if (static_cast<int64_t>(r[N]) < 0)
            Add<N + 1>(r, r, mm);
        else if (GreaterOrEqual<N + 1>(r, mm))
            Sub<N + 1>(r, r, mm);
    }
    // r = x*f + y*g, (N+1)-limb two's complement, |f|, |g| <= 2^31.
    static void LinearCombination(u64* r, const u64* x, const u64* y, int64_t f, int64_t g) {
        __int128 acc = 0;
        for (int i = 0; i < N; ++i) {
            acc += static_cast<__int128>(x[i]) * f + static_cast<__int128>(y[i]) * g;
            r[i] = u64(acc);
            acc >>= 64;
        }
        r[N] = u64(acc);
    }
    static void ShiftRight31(u64* r) {
        for (int i = 0; i < N; ++i) r[i] = (r[i] >> 31) | (r[i + 1] << 33);
        r[N] = u64(static_cast<int64_t>(r[N]) >> 31);
    }
    static unsigned Window(const u64* e, int w) { return unsigned(e[w / 16] >> (4 * (w % 16))) & 15; }
    static void Pick(u64* r, const u64 (*table)[N], unsigned index) {
        std::memset(r, 0, sizeof(u64) * N);
        for (unsigned i = 0; i < 16; ++i) {
            const u64 mask = u64(0) - u64(i == index);
            for (int j = 0; j < N; ++j) r[j] |= table[i][j] & mask;
        }
    }

    u64 m_[N];
    u64 minv_;     // -1/m mod 2^64
    u64 one_[N];   // R mod m
    u64 rr_[N];    // R^2 mod m
};

}  // namespace limbs
