// Division with remainder, greatest common divisor, the extended Euclidean
// algorithm with signed values, and the modular inverse.
#include <bit>
#include <cstring>
#include <utility>

#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/HugeWordLimbs.h"

namespace hugeword {

// Long division in base 2^32 with normalised divisor (Knuth's algorithm D):
// each quotient limb is estimated from the top two limbs of the remainder and
// the top limb of the divisor, corrected at most twice, and then confirmed by
// the multiply-and-subtract step.
void DivideLimbs(const uint32_t* u, int32_t lu, const uint32_t* v, int32_t lv, uint32_t* q, uint32_t* r) {
    // A one-limb divisor has no second limb for the estimate below. Here the remainder stays below
    // the divisor, so each partial quotient fits in 32 bits.
    if (lv == 1) {
        uint64_t rem = 0;
        for (int32_t i = lu - 1; i >= 0; --i) {
            const uint64_t cur = (rem << 32) | u[i];
            q[i] = static_cast<uint32_t>(cur / v[0]);
            rem = cur % v[0];
        }
        r[0] = static_cast<uint32_t>(rem);
        return;
    }
    // The shift sets the top bit of the divisor, which keeps the estimates close. Shifting both
    // numbers alike leaves the quotient unchanged and scales only the remainder. The divisor's top
    // limb must not be zero.
    const int s = std::countl_zero(v[lv - 1]);
    TWipedLimbs vn(static_cast<size_t>(lv)), un(static_cast<size_t>(lu) + 1);
    for (int32_t i = lv - 1; i > 0; --i) vn[i] = (v[i] << s) | (s ? v[i - 1] >> (32 - s) : 0);
    vn[0] = v[0] << s;
    // The dividend gets one more limb for the bits shifted out at its top; the s tests avoid a
    // shift by 32.
    un[lu] = s ? u[lu - 1] >> (32 - s) : 0;
    for (int32_t i = lu - 1; i > 0; --i) un[i] = (u[i] << s) | (s ? u[i - 1] >> (32 - s) : 0);
    un[0] = u[0] << s;

    const uint64_t top = vn[lv - 1], next = vn[lv - 2];
    for (int32_t j = lu - lv; j >= 0; --j) {
        const uint64_t num = (uint64_t(un[j + lv]) << 32) | un[j + lv - 1];
        uint64_t qhat = num / top, rhat = num % top;
        // Lowers the estimate while it exceeds one limb or the divisor's second limb shows it too
        // large. Once rhat passes 32 bits the test can no longer succeed, and rhat << 32 would
        // overflow. Dividing 2^64 by 2^32 + 1, the last estimate starts at 2^32, drops to 2^32 - 1
        // and leaves remainder 1.
        while (qhat >> 32 || qhat * next > ((rhat << 32) | un[j + lv - 2])) {
            --qhat;
            rhat += top;
            if (rhat >> 32) break;
        }
        // un[j .. j+lv] -= qhat * vn
        int64_t borrow = 0;
        uint64_t carry = 0;
        for (int32_t i = 0; i < lv; ++i) {
            const uint64_t p = qhat * vn[i] + carry;
            carry = p >> 32;
            // The high half of each product travels in carry and the debt of the subtraction in
            // borrow, so a negative t means one is owed by the next limb.
            const int64_t t = int64_t(un[i + j]) - int64_t(p & 0xFFFFFFFFu) - borrow;
            un[i + j] = static_cast<uint32_t>(t);
            borrow = t < 0;
        }
        const int64_t t = int64_t(un[j + lv]) - int64_t(carry) - borrow;
        un[j + lv] = static_cast<uint32_t>(t);
        if (t < 0) {
            // qhat was one too large: add the divisor back.
            --qhat;
            uint64_t c = 0;
            for (int32_t i = 0; i < lv; ++i) {
                c += uint64_t(un[i + j]) + vn[i];
                un[i + j] = static_cast<uint32_t>(c);
                c >>= 32;
            }
            // The carry out of the addition cancels the earlier borrow, and the cast discards what
            // lies above 32 bits.
            un[j + lv] = static_cast<uint32_t>(un[j + lv] + c);
        }
        q[j] = static_cast<uint32_t>(qhat);
    }
    // Undoes the initial shift; the limb at index lv supplies the upper bits of the last remainder
    // limb.
    for (int32_t i = 0; i < lv; ++i) r[i] = (un[i] >> s) | (s ? un[i + 1] << (32 - s) : 0);
}

}  // namespace hugeword

void HugeWordDivide(const HugeWord& A, const HugeWord& B, HugeWord& Q, HugeWord& R) {
    if (&Q == &R) throw EAssertionFailed("HugeWordDivide: quotient and remainder are one value");
    const int32_t la = hugeword::Length(A), lb = hugeword::Length(B);
    if (lb == 0) throw EDivByZero();
    if (HugeWordIsOne(B)) {
        // The quotient is copied out before R is cleared, since R may be A.
        HugeWord q(A);
        HugeWordNormalise(q);
        Q = std::move(q);
        HugeWordAssignZero(R);
        return;
    }
    const int cmp = hugeword::Compare(A.Data, la, B.Data, lb);
    if (cmp < 0) {
        // A is copied before either output changes, so Q may be A and R may be B.
        HugeWord r(A);
        HugeWordNormalise(r);
        R = std::move(r);
        HugeWordAssignZero(Q);
        return;
    }
    if (cmp == 0) {
        HugeWordAssignOne(Q);
        HugeWordAssignZero(R);
        return;
    }
    HugeWord q, r;
    // A is larger than B here, so la is at least lb and the quotient needs at most la - lb + 1
    // limbs. Both results are built in locals and moved last, which lets an output be an operand.
    HugeWordResizeNoFill(q, la - lb + 1);
    HugeWordResizeNoFill(r, lb);
    hugeword::DivideLimbs(A.Data, la, B.Data, lb, q.Data, r.Data);
    HugeWordNormalise(q);
    HugeWordNormalise(r);
    Q = std::move(q);
    R = std::move(r);
}

void HugeWordMod(const HugeWord& A, const HugeWord& B, HugeWord& R) {
    HugeWord q;
    HugeWordDivide(A, B, q, R);
}

void HugeWordGcd(const HugeWord& A, const HugeWord& B, HugeWord& G) {
    HugeWord a(A), b(B), r;
    while (!HugeWordIsZero(b)) {
        HugeWordMod(a, b, r);
        // The two swaps shift (a, b, r) along without copying limbs. From 12 and 18 the pairs are
        // (18, 12), (12, 6) and (6, 0), giving 6; when B is zero the result is A.
        std::swap(a, b);
        std::swap(b, r);
    }
    HugeWordNormalise(a);
    G = std::move(a);
}

void SignedHugeWordAssignZero(SignedHugeWord& A) {
    A.Sign = 0;
    HugeWordAssignZero(A.Value);
}

void SignedHugeWordAssignOne(SignedHugeWord& A) {
    A.Sign = 1;
    HugeWordAssignOne(A.Value);
}

void SignedHugeWordAssignHugeWord(SignedHugeWord& A, const HugeWord& B) {
    HugeWordAssign(A.Value, B);
    HugeWordNormalise(A.Value);
    // The sign is taken from the stored value so that zero gets sign 0, which the signed addition
    // relies on.
    A.Sign = HugeWordIsZero(A.Value) ? 0 : 1;
}

void SignedHugeWordAssign(SignedHugeWord& Dest, const SignedHugeWord& Src) {
    HugeWordAssign(Dest.Value, Src.Value);
    Dest.Sign = Src.Sign;
}

bool SignedHugeWordIsNegative(const SignedHugeWord& A) { return A.Sign < 0; }

namespace {

// Dest = A + sign * B.
void AddSigned(SignedHugeWord& Dest, const SignedHugeWord& A, int8_t signB, const HugeWord& B) {
    // Works on a copy, so Dest may be A or own B, whose limbs are read before the final move.
    SignedHugeWord r;
    SignedHugeWordAssign(r, A);
    if (signB == 0) {
        // nothing to add
    } else if (r.Sign == 0) {
        HugeWordAssign(r.Value, B);
        r.Sign = signB;
    } else if (r.Sign == signB) {
        HugeWordAdd(r.Value, B);
    } else {
        // Opposite signs: the magnitudes subtract, the larger one's sign wins.
        const int s = HugeWordSubtract(r.Value, B);
        // For 3 plus -5 the subtraction leaves 2 and returns -1, so the result takes signB and is
        // -2.
        r.Sign = static_cast<int8_t>(s == 0 ? 0 : (s > 0 ? r.Sign : signB));
    }
    Dest = std::move(r);
}

}  // namespace

void SignedHugeWordAdd(SignedHugeWord& Dest, const SignedHugeWord& A, const SignedHugeWord& B) {
    AddSigned(Dest, A, B.Sign, B.Value);
}

void SignedHugeWordSubtract(SignedHugeWord& Dest, const SignedHugeWord& A, const SignedHugeWord& B) {
    AddSigned(Dest, A, static_cast<int8_t>(-B.Sign), B.Value);
}

void SignedHugeWordMultiplyHugeWord(SignedHugeWord& Dest, const SignedHugeWord& A, const HugeWord& B) {
    // Dest may be A: the product leaves the sign alone, so A.Sign is still the operand's own on
    // the next line.
    HugeWordMultiply(Dest.Value, A.Value, B);
    Dest.Sign = HugeWordIsZero(Dest.Value) ? 0 : A.Sign;
}

void HugeWordExtendedGcd(const HugeWord& A, const HugeWord& B, HugeWord& G, SignedHugeWord& X, SignedHugeWord& Y) {
    HugeWord a(A), b(B), q, r;
    SignedHugeWord x0, x1, y0, y1, t;
    SignedHugeWordAssignOne(x0);
    SignedHugeWordAssignZero(x1);
    SignedHugeWordAssignZero(y0);
    SignedHugeWordAssignOne(y1);
    // Before each round a = A*x0 + B*y0 and b = A*x1 + B*y1, and the updates keep both true, so
    // when b reaches zero x0 and y0 belong to the gcd. For 3 and 7 the quotients are 0, 2 and 3,
    // giving G = 1, X = -2 and Y = 1.
    while (!HugeWordIsZero(b)) {
        HugeWordDivide(a, b, q, r);
        std::swap(a, b);
        std::swap(b, r);
        // (x0, x1) = (x1, x0 - q*x1), and likewise for y.
        SignedHugeWordMultiplyHugeWord(t, x1, q);
        SignedHugeWordSubtract(t, x0, t);
        std::swap(x0, x1);
        std::swap(x1, t);
        SignedHugeWordMultiplyHugeWord(t, y1, q);
        SignedHugeWordSubtract(t, y0, t);
        std::swap(y0, y1);
        std::swap(y1, t);
    }
    HugeWordNormalise(a);
    G = std::move(a);
    X = std::move(x0);
    Y = std::move(y0);
}

bool HugeWordInverseMod(const HugeWord& A, const HugeWord& M, HugeWord& R) {
    HugeWord g;
    SignedHugeWord x, y;
    HugeWordExtendedGcd(A, M, g, x, y);
    if (!HugeWordIsOne(g)) return false;
    // The coefficient's magnitude stays below the modulus, so one addition brings a negative one
    // into range: for 3 modulo 7, -2 becomes 5, and 3 * 5 = 15 leaves 1. R is written last, so it
    // may be A or M.
    if (SignedHugeWordIsNegative(x)) {
        SignedHugeWord m;
        SignedHugeWordAssignHugeWord(m, M);
        SignedHugeWordAdd(x, x, m);
    }
    R = std::move(x.Value);
    return true;
}
