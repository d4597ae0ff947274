// Key records, key generation with its prime rules, the completion of a key
// from two given primes, and the public key of a private key.
#include "AppCore/CryptoCore/RSAKeys.h"

#include <utility>

#include "AppCore/CryptoCore/Random.h"
#include "AppCore/CryptoCore/RSAKeySize.h"

namespace {

constexpr uint32_t kPublicExponent = 3;

// A random odd number of b bits: b/32 random limbs (not all zero), bit 0 set
// and one of the top 15 bits set.
void RandomOdd(int32_t b, HugeWord& X) {
    RSACheckKeySize(b);
    do {
        HugeWordRandomLimbs(X, b / 32);
    } while (HugeWordIsZero(X));
    HugeWordSetBit0(X);
    HugeWordSetBit(X, b - 1 - static_cast<int32_t>(RandomBelow(15)));
}

void FirstPrime(int32_t b, HugeWord& P) {
    do {
        RandomOdd(b, P);
        HugeWordSetBit(P, b - 1);
        HugeWordSetBit(P, b - 2);
    } while (HugeWordIsProbablePrime(P) == TPrimality::NotPrime);
}

uint32_t TopByteOfLimb(const HugeWord& A, int32_t limb) {
    return limb < A.Used ? A.Data[limb] >> 24 : 0;
}

// q well below p: p > q + 2^(b/4 + 1), p > 2q, the top bytes of the top limbs
// multiply to at least 256, and q prime.
void SecondPrime(const HugeWord& P, int32_t b, HugeWord& Q) {
    HugeWord gap, t;
    HugeWordSetBit(gap, b / 4 + 1);
    const int32_t top = b / 32 - 1;
    for (;;) {
        RandomOdd(b, Q);
        HugeWordAssign(t, Q);
        HugeWordAdd(t, gap);
        if (HugeWordCompare(P, t) <= 0) continue;
        HugeWordAssign(t, Q);
        HugeWordShl1(t);
        if (HugeWordCompare(P, t) <= 0) continue;
        if (TopByteOfLimb(P, top) * TopByteOfLimb(Q, top) < 256) continue;
        if (HugeWordIsProbablePrime(Q) == TPrimality::NotPrime) continue;
        return;
    }
}

// Fills Key from p and q with e = 3. False when n lacks KeySize/32 limbs or 3
// has no inverse modulo (p - 1)(q - 1); the key is then left untouched.
bool CompleteKey(int32_t KeySize, const HugeWord& P, const HugeWord& Q, TRSAPrivateKey& Key) {
    HugeWord n, p1(P), q1(Q), phi, e, g, d, d1, d2;
    HugeWordMultiply(n, P, Q);
    if (n.Used != KeySize / 32) return false;
    HugeWordSubtractWord32(p1, 1);
    HugeWordSubtractWord32(q1, 1);
    HugeWordMultiply(phi, p1, q1);
    HugeWordAssignWord32(e, kPublicExponent);
    HugeWordGcd(e, phi, g);
    if (!HugeWordIsOne(g)) return false;
    if (!HugeWordInverseMod(e, phi, d)) return false;
    HugeWordMod(d, p1, d1);
    HugeWordMod(d, q1, d2);
    Key.KeySize = KeySize;
    Key.Exponent1 = std::move(d1);
    Key.Exponent2 = std::move(d2);
    Key.Modulus = std::move(n);
    Key.Exponent = std::move(d);
    Key.PublicExponent = std::move(e);
    Key.Phi = std::move(phi);
    return true;
}

}  // namespace

void RSACheckKeySize(int32_t KeySize) {
    if (KeySize <= 0 || KeySize % 32 != 0) throw ERSA("Invalid RSA key size");
}

void RSAPrivateKeyFree(TRSAPrivateKey& Key) {
    Key.KeySize = 0;
    for (HugeWord* v : {&Key.Modulus, &Key.Exponent, &Key.PublicExponent, &Key.Prime1, &Key.Prime2, &Key.Phi,
                        &Key.Exponent1, &Key.Exponent2, &Key.Coefficient})
        HugeWordSecureFree(*v);
}

void RSAPublicKeyFree(TRSAPublicKey& Key) {
    Key.KeySize = 0;
    HugeWordSecureFree(Key.Modulus);
    HugeWordSecureFree(Key.Exponent);
}

void RSAGenerateKey(int32_t KeySize, TRSAPrivateKey& Key) {
    RSACheckKeySize(KeySize);
    const int32_t b = KeySize / 2;
    HugeWord p, q;
    do {
        FirstPrime(b, p);
        SecondPrime(p, b, q);
    } while (!CompleteKey(KeySize, p, q, Key));
    Key.Prime1 = std::move(p);
    Key.Prime2 = std::move(q);
}

bool RSANewPrivateKey(int32_t KeySize, TRSAPrivateKey& Key) {
    RSAPrivateKeyFree(Key);
    try {
        RSAGenerateKey(KeySize, Key);
        return true;
    } catch (...) {
        RSAPrivateKeyFree(Key);
        return false;
    }
}

void RSAKeyFromPrimes(int32_t KeySize, TRSAPrivateKey& Key) {
    RSACheckKeySize(KeySize);
    if (!CompleteKey(KeySize, Key.Prime1, Key.Prime2, Key)) throw ERSA("Invalid RSA primes");
}

void RSAPublicKeyFromPrivate(const TRSAPrivateKey& Key, TRSAPublicKey& PublicKey) {
    RSACheckKeySize(Key.KeySize);
    RSAPublicKeyFree(PublicKey);
    PublicKey.KeySize = Key.KeySize;
    HugeWordAssign(PublicKey.Modulus, Key.Modulus);
    HugeWordAssignWord32(PublicKey.Exponent, kPublicExponent);
}
