// Unsigned big integers of 32-bit limbs, with exactly the operations RSA needs:
// arithmetic, comparison, bit operations, division with remainder, modular
// power, greatest common divisor, modular inverse, random values and a
// probabilistic primality test.
//
// A `HugeWord` owns its limbs. Every release of the limbs (destruction, free,
// growth into a larger block) overwrites them with zeros first, because the
// same type carries private keys and the temporaries of key generation.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

// Raised by a division or reduction by zero, with the text "Division by zero".
class EDivByZero : public std::runtime_error {
public:
    EDivByZero() : std::runtime_error("Division by zero") {}
};

// Raised by a negative size or a limb index outside 0..Used-1: a programming
// error that stops the operation.
class EAssertionFailed : public std::logic_error {
public:
    explicit EAssertionFailed(const char* what) : std::logic_error(what) {}
};

struct HugeWord {
    // Number of limbs that hold the value; zero has Used = 0.
    int32_t Used = 0;
    // Number of limbs allocated (Data holds Alloc limbs; no block when 0).
    int32_t Alloc = 0;
    // Limbs, least significant first. Owned by this value.
    uint32_t* Data = nullptr;

    HugeWord() = default;
    HugeWord(const HugeWord& other);
    HugeWord(HugeWord&& other) noexcept;
    HugeWord& operator=(const HugeWord& other);
    HugeWord& operator=(HugeWord&& other) noexcept;
    ~HugeWord();

    // The limbs in use.
    std::span<const uint32_t> Limbs() const { return {Data, static_cast<size_t>(Used)}; }
    std::span<uint32_t> Limbs() { return {Data, static_cast<size_t>(Used)}; }
};

// --- Life ---
// Empty value without memory (releases what the value held).
void HugeWordInit(HugeWord& A);
// Releases the limbs (they are overwritten with zeros first).
void HugeWordFree(HugeWord& A);
// Overwrites all Alloc limbs with zeros, then releases them.
void HugeWordSecureFree(HugeWord& A);

// --- Size ---
// Sets Used to n; limbs between the old and the new Used become zero.
void HugeWordResize(HugeWord& A, int32_t n);
// Sets Used to n; new limbs are left for the caller to overwrite.
void HugeWordResizeNoFill(HugeWord& A, int32_t n);
// Drops leading zero limbs.
void HugeWordNormalise(HugeWord& A);

// --- Assign ---
void HugeWordAssignZero(HugeWord& A);
void HugeWordAssignOne(HugeWord& A);
void HugeWordAssignWord32(HugeWord& A, uint32_t V);
void HugeWordAssignWord64(HugeWord& A, uint64_t V);
// Dest gets Src's Used and limbs.
void HugeWordAssign(HugeWord& Dest, const HugeWord& Src);

// --- Test ---
bool HugeWordIsZero(const HugeWord& A);
bool HugeWordIsOne(const HugeWord& A);
bool HugeWordIsOdd(const HugeWord& A);
bool HugeWordIsEven(const HugeWord& A);  // zero counts as even
uint32_t HugeWordGetLimb(const HugeWord& A, int32_t Index);
// False outside 0 .. size in bits - 1.
bool HugeWordIsBitSet(const HugeWord& A, int32_t Bit);
// Index of the highest set bit, -1 for zero.
int32_t HugeWordSetBitScanReverse(const HugeWord& A);
// Used * 32.
int32_t HugeWordSizeInBits(const HugeWord& A);
// Index of the highest set bit plus one, 0 for zero.
int32_t HugeWordBitLength(const HugeWord& A);

// --- Compare (leading zero limbs do not count) ---
bool HugeWordEquals(const HugeWord& A, const HugeWord& B);
// -1, 0 or 1.
int HugeWordCompareWord32(const HugeWord& A, uint32_t B);
int HugeWordCompare(const HugeWord& A, const HugeWord& B);

// --- Bits ---
// Grows the value when the bit lies beyond it.
void HugeWordSetBit(HugeWord& A, int32_t Bit);
void HugeWordSetBit0(HugeWord& A);
void HugeWordShl1(HugeWord& A);
// Negative n shifts right.
void HugeWordShl(HugeWord& A, int32_t N);
void HugeWordShr1(HugeWord& A);
// n >= size in bits gives zero; negative n shifts left.
void HugeWordShr(HugeWord& A, int32_t N);

// --- Add, subtract ---
// A = A + B.
void HugeWordAdd(HugeWord& A, const HugeWord& B);
// A = |A - B|; returns the sign of A - B (-1, 0 or 1).
int HugeWordSubtractWord32(HugeWord& A, uint32_t B);
int HugeWordSubtract(HugeWord& A, const HugeWord& B);
// A = |A - 1|.
void HugeWordDec(HugeWord& A);

// --- Multiply, divide ---
// Dest = A * B; Dest may be A or B.
void HugeWordMultiply(HugeWord& Dest, const HugeWord& A, const HugeWord& B);
// Q = A div B, R = A mod B; raises EDivByZero when B is zero. Q and R must be
// different values; either may be A or B.
void HugeWordDivide(const HugeWord& A, const HugeWord& B, HugeWord& Q, HugeWord& R);
// R = A mod B.
void HugeWordMod(const HugeWord& A, const HugeWord& B, HugeWord& R);

// --- Number theory ---
// G = gcd(A, B).
void HugeWordGcd(const HugeWord& A, const HugeWord& B, HugeWord& G);
// R = A^E mod M; E = 0 gives 1; M = 0 (with E > 0) raises EDivByZero.
void HugeWordPowerMod(const HugeWord& A, const HugeWord& E, const HugeWord& M, HugeWord& R);

// A signed value: Sign is -1, 0 or +1, 0 exactly when Value is zero.
struct SignedHugeWord {
    int8_t Sign = 0;
    HugeWord Value;
};
void SignedHugeWordAssignZero(SignedHugeWord& A);
void SignedHugeWordAssignOne(SignedHugeWord& A);
void SignedHugeWordAssignHugeWord(SignedHugeWord& A, const HugeWord& B);
void SignedHugeWordAssign(SignedHugeWord& Dest, const SignedHugeWord& Src);
bool SignedHugeWordIsNegative(const SignedHugeWord& A);
// Dest = A + B, Dest = A - B, Dest = A * B; Dest may be an operand.
void SignedHugeWordAdd(SignedHugeWord& Dest, const SignedHugeWord& A, const SignedHugeWord& B);
void SignedHugeWordSubtract(SignedHugeWord& Dest, const SignedHugeWord& A, const SignedHugeWord& B);
void SignedHugeWordMultiplyHugeWord(SignedHugeWord& Dest, const SignedHugeWord& A, const HugeWord& B);

// G = A*X + B*Y.
void HugeWordExtendedGcd(const HugeWord& A, const HugeWord& B, HugeWord& G, SignedHugeWord& X, SignedHugeWord& Y);
// R = A^-1 mod M; false (R untouched) when gcd(A, M) is not one.
bool HugeWordInverseMod(const HugeWord& A, const HugeWord& M, HugeWord& R);

enum class TPrimality { NotPrime, Prime, ProbablePrime };
// Trial division by the primes below 256, then Miller-Rabin with the first
// table primes as bases (4, 8, 17 or 25 trials by bit length).
TPrimality HugeWordIsProbablePrime(const HugeWord& A);

// --- Random ---
// N limbs from RandomWord32, least significant first, then normalised.
void HugeWordRandomLimbs(HugeWord& A, int32_t N);
