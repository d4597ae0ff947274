// Life, size, assignment, tests, comparison, bits, addition, subtraction and
// multiplication of HugeWord values.
#include "AppCore/CryptoCore/HugeWord.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "AppCore/CryptoCore/HugeWordLimbs.h"

namespace {

// The wipe covers Alloc limbs rather than Used, because limbs above Used may still hold parts of
// an earlier, longer value. The value is left empty, so releasing it again does nothing.
void Release(HugeWord& A) {
    if (A.Data) {
        OPENSSL_cleanse(A.Data, sizeof(uint32_t) * static_cast<size_t>(A.Alloc));
        delete[] A.Data;
    }
    A.Data = nullptr;
    A.Used = 0;
    A.Alloc = 0;
}

// Makes room for n limbs: an empty value gets exactly n, a full one the larger
// of n and twice its capacity. The limbs in use are kept.
void Reserve(HugeWord& A, int32_t n) {
    if (n <= A.Alloc) return;
    const int32_t capacity = A.Alloc == 0 ? n : std::max(n, 2 * A.Alloc);
    // The new block is allocated before the old one is touched, so a failed allocation leaves A
    // unchanged.
    auto* data = new uint32_t[static_cast<size_t>(capacity)];
    if (A.Used > 0) std::memcpy(data, A.Data, sizeof(uint32_t) * static_cast<size_t>(A.Used));
    // Release sets Used to zero, so the count has to be saved across it.
    const int32_t used = A.Used;
    Release(A);
    A.Data = data;
    A.Alloc = capacity;
    A.Used = used;
}

}  // namespace

HugeWord::HugeWord(const HugeWord& other) { HugeWordAssign(*this, other); }

// The source is left empty, so its destructor has no block to release.
HugeWord::HugeWord(HugeWord&& other) noexcept
    : Used(std::exchange(other.Used, 0)), Alloc(std::exchange(other.Alloc, 0)),
      Data(std::exchange(other.Data, nullptr)) {}

HugeWord& HugeWord::operator=(const HugeWord& other) {
    HugeWordAssign(*this, other);
    return *this;
}

HugeWord& HugeWord::operator=(HugeWord&& other) noexcept {
    // Without this test a self-move would wipe and free the very limbs it is about to take.
    if (this != &other) {
        Release(*this);
        Used = std::exchange(other.Used, 0);
        Alloc = std::exchange(other.Alloc, 0);
        Data = std::exchange(other.Data, nullptr);
    }
    return *this;
}

HugeWord::~HugeWord() { Release(*this); }

void HugeWordInit(HugeWord& A) { Release(A); }
void HugeWordFree(HugeWord& A) { Release(A); }
void HugeWordSecureFree(HugeWord& A) { Release(A); }

void HugeWordResizeNoFill(HugeWord& A, int32_t n) {
    if (n < 0) throw EAssertionFailed("HugeWord: negative size");
    Reserve(A, n);
    // Shrinking only lowers Used; the dropped limbs stay in the block until it is released.
    A.Used = n;
}

void HugeWordResize(HugeWord& A, int32_t n) {
    // Used must be read before the resize changes it. Zero filling is needed even without a new
    // block, because limbs above the old Used can hold stale values.
    const int32_t old = A.Used;
    HugeWordResizeNoFill(A, n);
    if (n > old) std::memset(A.Data + old, 0, sizeof(uint32_t) * static_cast<size_t>(n - old));
}

void HugeWordNormalise(HugeWord& A) { A.Used = hugeword::Length(A); }

void HugeWordAssignZero(HugeWord& A) { A.Used = 0; }

void HugeWordAssignOne(HugeWord& A) { HugeWordAssignWord32(A, 1); }

void HugeWordAssignWord32(HugeWord& A, uint32_t V) {
    if (V == 0) {
        A.Used = 0;
        return;
    }
    HugeWordResizeNoFill(A, 1);
    A.Data[0] = V;
}

void HugeWordAssignWord64(HugeWord& A, uint64_t V) {
    // A value below 2^32 takes the one-limb path, so no leading zero limb is stored.
    if (V >> 32 == 0) {
        HugeWordAssignWord32(A, static_cast<uint32_t>(V));
        return;
    }
    HugeWordResizeNoFill(A, 2);
    A.Data[0] = static_cast<uint32_t>(V);
    A.Data[1] = static_cast<uint32_t>(V >> 32);
}

void HugeWordAssign(HugeWord& Dest, const HugeWord& Src) {
    // The limbs are copied with memcpy, whose ranges must not overlap, so assignment to itself
    // stops here.
    if (&Dest == &Src) return;
    HugeWordResizeNoFill(Dest, Src.Used);
    if (Src.Used > 0) std::memcpy(Dest.Data, Src.Data, sizeof(uint32_t) * static_cast<size_t>(Src.Used));
}

// Zero limbs at the top are ignored, so a value that was resized but not normalised is still
// recognised as zero.
bool HugeWordIsZero(const HugeWord& A) { return hugeword::Length(A) == 0; }
bool HugeWordIsOne(const HugeWord& A) { return hugeword::Length(A) == 1 && A.Data[0] == 1; }
bool HugeWordIsOdd(const HugeWord& A) { return A.Used > 0 && (A.Data[0] & 1) != 0; }
bool HugeWordIsEven(const HugeWord& A) { return !HugeWordIsOdd(A); }

uint32_t HugeWordGetLimb(const HugeWord& A, int32_t Index) {
    if (Index < 0 || Index >= A.Used) throw EAssertionFailed("HugeWord: limb index out of range");
    return A.Data[Index];
}

bool HugeWordIsBitSet(const HugeWord& A, int32_t Bit) {
    if (Bit < 0 || Bit >= HugeWordSizeInBits(A)) return false;
    return (A.Data[Bit / 32] >> (Bit % 32)) & 1;
}

int32_t HugeWordSetBitScanReverse(const HugeWord& A) { return HugeWordBitLength(A) - 1; }

int32_t HugeWordSizeInBits(const HugeWord& A) { return A.Used * 32; }

int32_t HugeWordBitLength(const HugeWord& A) {
    const int32_t n = hugeword::Length(A);
    if (n == 0) return 0;
    // For the limbs {0, 1} this is 64 - 31 = 33, since bit 32 is the highest one set.
    return 32 * n - std::countl_zero(A.Data[n - 1]);
}

int HugeWordCompare(const HugeWord& A, const HugeWord& B) {
    return hugeword::Compare(A.Data, hugeword::Length(A), B.Data, hugeword::Length(B));
}

bool HugeWordEquals(const HugeWord& A, const HugeWord& B) { return HugeWordCompare(A, B) == 0; }

int HugeWordCompareWord32(const HugeWord& A, uint32_t B) {
    // The word is compared as a number of one limb, or of no limbs when it is zero, to match the
    // form of a normalised value.
    return hugeword::Compare(A.Data, hugeword::Length(A), &B, B == 0 ? 0 : 1);
}

void HugeWordSetBit(HugeWord& A, int32_t Bit) {
    if (Bit < 0) throw EAssertionFailed("HugeWord: negative bit index");
    const int32_t limb = Bit / 32;
    // Resizing zero-fills the gap: bit 70 of a one-limb value needs limb 2, and limb 1 must then
    // read as zero.
    if (limb >= A.Used) HugeWordResize(A, limb + 1);
    A.Data[limb] |= uint32_t(1) << (Bit % 32);
}

void HugeWordSetBit0(HugeWord& A) { HugeWordSetBit(A, 0); }

void HugeWordShl1(HugeWord& A) { HugeWordShl(A, 1); }
void HugeWordShr1(HugeWord& A) { HugeWordShr(A, 1); }

void HugeWordShl(HugeWord& A, int32_t N) {
    if (N < 0) {
        HugeWordShr(A, -N);
        return;
    }
    const int32_t len = hugeword::Length(A);
    if (len == 0 || N == 0) {
        A.Used = len;
        return;
    }
    const int32_t words = N / 32, bits = N % 32;
    // The extra limb takes the bits pushed out of the top one; normalising drops it again if it
    // stays zero.
    HugeWordResize(A, len + words + 1);
    uint32_t* d = A.Data;
    // Goes from the top down, because each source limb lies at or below its destination and would
    // otherwise be overwritten before use. Shifting {0x80000001} by 33 gives words = 1 and bits =
    // 1, and the result is {0, 2, 1}.
    for (int32_t i = len + words; i >= words; --i) {
        const int32_t s = i - words;  // source limb of the upper part
        uint32_t hi = s < len ? d[s] << bits : 0;
        // With bits = 0 the shift count would be 32, which is undefined for a 32-bit value.
        uint32_t lo = (bits != 0 && s >= 1) ? d[s - 1] >> (32 - bits) : 0;
        d[i] = hi | lo;
    }
    // These limbs were sources in the loop above, so they can be cleared only now.
    for (int32_t i = 0; i < words; ++i) d[i] = 0;
    HugeWordNormalise(A);
}

void HugeWordShr(HugeWord& A, int32_t N) {
    if (N < 0) {
        HugeWordShl(A, -N);
        return;
    }
    // Stopping here also ensures that at least one limb remains for the loop below.
    if (N >= HugeWordSizeInBits(A)) {
        A.Used = 0;
        return;
    }
    const int32_t words = N / 32, bits = N % 32;
    const int32_t len = A.Used - words;
    uint32_t* d = A.Data;
    // Goes upwards, since the sources lie at or above the destination. A.Used keeps its old value
    // until the loop ends because it bounds the read of the next higher limb.
    for (int32_t i = 0; i < len; ++i) {
        uint32_t lo = d[i + words] >> bits;
        uint32_t hi = (bits != 0 && i + words + 1 < A.Used) ? d[i + words + 1] << (32 - bits) : 0;
        d[i] = lo | hi;
    }
    A.Used = len;
    HugeWordNormalise(A);
}

void HugeWordAdd(HugeWord& A, const HugeWord& B) {
    const int32_t lb = hugeword::Length(B);
    const int32_t n = std::max(hugeword::Length(A), lb);
    HugeWordResize(A, n);
    uint64_t carry = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Both limbs are read before the result is stored, so B may be A itself. The 64-bit sum
        // cannot overflow, and the carry left after the shift is at most 1.
        carry += uint64_t(A.Data[i]) + (i < lb ? B.Data[i] : 0);
        A.Data[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    if (carry) {
        HugeWordResize(A, n + 1);
        A.Data[n] = 1;
    }
    HugeWordNormalise(A);
}

int HugeWordSubtract(HugeWord& A, const HugeWord& B) {
    const int32_t la = hugeword::Length(A), lb = hugeword::Length(B);
    // Comparing first lets the smaller magnitude be taken from the larger, so no borrow is left at
    // the end. For 3 - 5, A becomes 2 and the result is -1.
    const int sign = hugeword::Compare(A.Data, la, B.Data, lb);
    if (sign == 0) {
        A.Used = 0;
        return 0;
    }
    if (sign > 0) {
        hugeword::SubInPlace(A.Data, la, B.Data, lb);
        A.Used = la;
    } else {
        // |A - B| = B - A: A grows to B's length and becomes B - A.
        HugeWordResize(A, lb);
        hugeword::ReverseSubInPlace(A.Data, la, B.Data, lb);
    }
    HugeWordNormalise(A);
    return sign;
}

int HugeWordSubtractWord32(HugeWord& A, uint32_t B) {
    HugeWord b;
    HugeWordAssignWord32(b, B);
    return HugeWordSubtract(A, b);
}

// Zero becomes one, because the subtraction keeps the magnitude and its sign is dropped here.
void HugeWordDec(HugeWord& A) { HugeWordSubtractWord32(A, 1); }

void HugeWordMultiply(HugeWord& Dest, const HugeWord& A, const HugeWord& B) {
    const int32_t la = hugeword::Length(A), lb = hugeword::Length(B);
    if (la == 0 || lb == 0) {
        Dest.Used = 0;
        return;
    }
    // Clearing Dest would destroy an operand that is the same object, so the product is built in a
    // temporary and moved over.
    if (&Dest == &A || &Dest == &B) {
        HugeWord t;
        HugeWordMultiply(t, A, B);
        Dest = std::move(t);
        return;
    }
    // Going through size 0 makes the next resize zero every limb, which the accumulating
    // multiplication needs. A product of la and lb limbs fits in la + lb.
    HugeWordResize(Dest, 0);
    HugeWordResize(Dest, la + lb);
    hugeword::MulAdd(Dest.Data, A.Data, la, B.Data, lb);
    HugeWordNormalise(Dest);
}
