// Loops over raw 32-bit limb arrays (least significant first) behind the
// HugeWord operations.
#pragma once

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "AppCore/CryptoCore/HugeWord.h"

namespace hugeword {

// Number of limbs without the leading zero limbs.
inline int32_t Length(const HugeWord& A) {
    int32_t n = A.Used;
    while (n > 0 && A.Data[n - 1] == 0) --n;
    return n;
}

// -1, 0 or 1 for two normalised limb arrays.
inline int Compare(const uint32_t* a, int32_t la, const uint32_t* b, int32_t lb) {
    if (la != lb) return la < lb ? -1 : 1;
    for (int32_t i = la - 1; i >= 0; --i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// a = a - b for a >= b (la >= lb).
inline void SubInPlace(uint32_t* a, int32_t la, const uint32_t* b, int32_t lb) {
    int64_t borrow = 0;
    for (int32_t i = 0; i < la; ++i) {
        int64_t t = int64_t(a[i]) - (i < lb ? b[i] : 0) - borrow;
        borrow = t < 0;
        a[i] = static_cast<uint32_t>(t);
    }
}

// a = b - a for b > a; a has room for lb limbs, la of them in use.
inline void ReverseSubInPlace(uint32_t* a, int32_t la, const uint32_t* b, int32_t lb) {
    int64_t borrow = 0;
    for (int32_t i = 0; i < lb; ++i) {
        int64_t t = int64_t(b[i]) - (i < la ? a[i] : 0) - borrow;
        borrow = t < 0;
        a[i] = static_cast<uint32_t>(t);
    }
}

// r += a * b, schoolbook with 64-bit partial products; r has la + lb limbs.
inline void MulAdd(uint32_t* r, const uint32_t* a, int32_t la, const uint32_t* b, int32_t lb) {
    for (int32_t i = 0; i < la; ++i) {
        uint64_t carry = 0;
        const uint64_t ai = a[i];
        for (int32_t j = 0; j < lb; ++j) {
            carry += ai * b[j] + r[i + j];
            r[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        r[i + lb] = static_cast<uint32_t>(carry);
    }
}

// Limb storage for temporaries, zero at start and overwritten with zeros when
// released; small sizes live on the stack.
class TWipedLimbs {
public:
    explicit TWipedLimbs(size_t n) : n_(n) {
        if (n > kInline) heap_.assign(n, 0);
        else std::fill(inline_, inline_ + n, 0u);
    }
    ~TWipedLimbs() { OPENSSL_cleanse(data(), n_ * sizeof(uint32_t)); }
    TWipedLimbs(const TWipedLimbs&) = delete;
    TWipedLimbs& operator=(const TWipedLimbs&) = delete;
    uint32_t* data() { return n_ > kInline ? heap_.data() : inline_; }
    uint32_t& operator[](size_t i) { return data()[i]; }

private:
    static constexpr size_t kInline = 72;
    size_t n_;
    uint32_t inline_[kInline];
    std::vector<uint32_t> heap_;
};

// q = u div v and r = u mod v for normalised u (lu limbs) and v (lv limbs,
// lu >= lv >= 1); q has lu - lv + 1 limbs, r has lv limbs.
void DivideLimbs(const uint32_t* u, int32_t lu, const uint32_t* v, int32_t lv, uint32_t* q, uint32_t* r);

}  // namespace hugeword
