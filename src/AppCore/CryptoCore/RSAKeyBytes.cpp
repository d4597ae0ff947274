/*
 * Turns RSA keys into bytes and back, and a private key's two primes into seed words and back. The
 * key writers put KeySize and then pass each number through PutNumber; the key readers take the
 * numbers in the same order through GetNumber. They fill a local key and replace the caller's only
 * after the last field is read, so an error leaves it as it was. Seed words carry the primes
 * alone, and RSAKeyFromPrimes computes the other numbers from them.
 */
#include "AppCore/CryptoCore/RSAKeyBytes.h"

#include <openssl/crypto.h>

#include <array>
#include <utility>

#include "AppCore/CryptoCore/RSAError.h"
#include "AppCore/CryptoCore/SeedPhrase.h"

namespace {

// Shorter input is not a key and is not read.
constexpr size_t kMinKeyBytes = 16;
constexpr int32_t kSigningKeySize = 512;
constexpr int32_t kPrimeLimbs = 8;  // a 256-bit prime of a seed phrase

[[noreturn]] void BadKeyBytes() { throw ERSA("Invalid key bytes"); }

void PutNumber(ByteWriter& w, const HugeWord& v) {
    if (v.Used <= 0) {
        w.Put(uint32_t{1});
        w.Put(uint8_t{0});
        return;
    }
    const uint32_t used = static_cast<uint32_t>(v.Used);
    // The length counts the Used and Alloc words as well as the limbs: 16 limbs give 8 + 64 = 72.
    w.Put(static_cast<uint32_t>(8 + 4 * static_cast<uint64_t>(used)));
    w.Put(used);
    w.Put(used);  // Alloc: equal to Used, so a key's bytes do not depend on its history
    for (uint32_t limb : v.Limbs()) w.Put(limb);
}

// One length-prefixed number.
void GetNumber(ByteReader& r, HugeWord& v) {
    const uint32_t len = r.Read<uint32_t>();
    const TByteView field = r.View(len);
    if (!r.Ok()) BadKeyBytes();
    HugeWordFromBytes(field, v);
}

// The order of the pointers is the order of the fields in the bytes, so it must match the
// writer's.
template <size_t N>
void GetNumbers(ByteReader& r, const std::array<HugeWord*, N>& values) {
    for (HugeWord* v : values) GetNumber(r, *v);
}

// The two keys must be different objects, since the target is wiped before anything is moved.
// Coefficient is not carried over and stays empty in the target.
void MoveKey(TRSAPrivateKey& from, TRSAPrivateKey& to) {
    RSAPrivateKeyFree(to);
    to.KeySize = from.KeySize;
    to.Modulus = std::move(from.Modulus);
    to.Exponent = std::move(from.Exponent);
    to.PublicExponent = std::move(from.PublicExponent);
    to.Prime1 = std::move(from.Prime1);
    to.Prime2 = std::move(from.Prime2);
    to.Phi = std::move(from.Phi);
    to.Exponent1 = std::move(from.Exponent1);
    to.Exponent2 = std::move(from.Exponent2);
    RSAPrivateKeyFree(from);
}

// Frees a key however the scope is left.
struct KeyGuard {
    TRSAPrivateKey& key;
    ~KeyGuard() { RSAPrivateKeyFree(key); }
};

// The 32 bytes of a prime of at most 8 limbs, least significant first.
void PutPrimeBytes(const HugeWord& p, uint8_t* out) {
    // A prime of fewer than 8 limbs leaves the rest of out untouched, so the caller must pass
    // zeroed memory.
    for (int32_t i = 0; i < p.Used; ++i) {
        const uint32_t limb = p.Data[i];
        if (i >= kPrimeLimbs) {
            // Limbs past the eighth are tolerated only as zero padding; a larger prime has no room
            // in the seed.
            if (limb != 0) throw ERSA("Invalid key primes");
            continue;
        }
        for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(limb >> (8 * b));
    }
}

// Eight limbs, kept even when the top ones are zero.
void PrimeFromBytes(const uint8_t* in, HugeWord& p) {
    HugeWordSecureFree(p);
    HugeWordResize(p, kPrimeLimbs);
    for (int32_t i = 0; i < kPrimeLimbs; ++i)
        p.Data[i] = static_cast<uint32_t>(in[4 * i]) | static_cast<uint32_t>(in[4 * i + 1]) << 8 |
                    static_cast<uint32_t>(in[4 * i + 2]) << 16 | static_cast<uint32_t>(in[4 * i + 3]) << 24;
}

}  // namespace

TBytes HugeWordToBytes(const HugeWord& Value) {
    ByteWriter w;
    PutNumber(w, Value);
    // PutNumber writes a length prefix first; the bare number starts after those 4 bytes.
    TBytes field = w.Take();
    return TBytes(field.begin() + 4, field.end());
}

void HugeWordFromBytes(TByteView Bytes, HugeWord& Value) {
    if (Bytes.size() == 1 && Bytes[0] == 0) {
        HugeWordSecureFree(Value);
        return;
    }
    if (Bytes.size() < 8) BadKeyBytes();
    ByteReader r(Bytes);
    const uint32_t used = r.Read<uint32_t>();
    r.Skip(4);  // Alloc: the writer's capacity, of no meaning here
    // The product is taken in 64 bits: in 32 bits a count of 0x40000000 would wrap to 0 and pass.
    // Bytes left over after the limbs are ignored.
    if (used > static_cast<uint32_t>(INT32_MAX) || 4 * static_cast<uint64_t>(used) > r.Remaining()) BadKeyBytes();
    HugeWordSecureFree(Value);
    if (used == 0) return;
    HugeWordResizeNoFill(Value, static_cast<int32_t>(used));
    for (uint32_t i = 0; i < used; ++i) Value.Data[i] = r.Read<uint32_t>();
}

TBytes RSAPrivateKeyToBytes(const TRSAPrivateKey& Key) {
    // 4 bytes of KeySize, 8 numbers with 12 bytes of header each, and 81 limbs for a full 512-bit
    // key: 4 + 96 + 324 = 424.
    ByteWriter w(424);
    w.Put(static_cast<uint32_t>(Key.KeySize));
    for (const HugeWord* v : {&Key.Modulus, &Key.Exponent, &Key.PublicExponent, &Key.Prime1, &Key.Prime2, &Key.Phi,
                              &Key.Exponent1, &Key.Exponent2})
        PutNumber(w, *v);
    return w.Take();
}

void RSAPrivateKeyFromBytes(TByteView Bytes, TRSAPrivateKey& Key) {
    if (Bytes.size() < kMinKeyBytes) return;
    TRSAPrivateKey k;
    // Declared after k, so it is destroyed first and wipes k while k still exists, also when a
    // read throws.
    KeyGuard guard{k};
    ByteReader r(Bytes);
    k.KeySize = static_cast<int32_t>(r.Read<uint32_t>());
    GetNumbers<8>(r, {&k.Modulus, &k.Exponent, &k.PublicExponent, &k.Prime1, &k.Prime2, &k.Phi, &k.Exponent1,
                      &k.Exponent2});
    MoveKey(k, Key);
}

void RSASigningKeyFromBytes(TByteView Bytes, TRSAPrivateKey& Key) {
    if (Bytes.size() < kMinKeyBytes) return;
    TRSAPrivateKey k;
    KeyGuard guard{k};
    ByteReader r(Bytes);
    k.KeySize = static_cast<int32_t>(r.Read<uint32_t>());
    if (k.KeySize != kSigningKeySize) throw ERSA("Invalid key size");
    GetNumbers<3>(r, {&k.Modulus, &k.Exponent, &k.PublicExponent});
    try {
        GetNumbers<5>(r, {&k.Prime1, &k.Prime2, &k.Phi, &k.Exponent1, &k.Exponent2});
    } catch (const ERSA&) {
        // A failure midway may have filled some of the five. Emptying them all makes
        // RSAPrivateOperation skip the prime path and use Exponent.
        for (HugeWord* v : {&k.Prime1, &k.Prime2, &k.Phi, &k.Exponent1, &k.Exponent2}) HugeWordSecureFree(*v);
    }
    MoveKey(k, Key);
}

TBytes RSAPublicKeyToBytes(const TRSAPublicKey& Key) {
    ByteWriter w(96);
    w.Put(static_cast<uint32_t>(Key.KeySize));
    PutNumber(w, Key.Modulus);
    PutNumber(w, Key.Exponent);
    return w.Take();
}

void RSAPublicKeyFromBytes(TByteView Bytes, TRSAPublicKey& Key) {
    if (Bytes.size() < kMinKeyBytes) return;
    TRSAPublicKey k;
    ByteReader r(Bytes);
    k.KeySize = static_cast<int32_t>(r.Read<uint32_t>());
    GetNumbers<2>(r, {&k.Modulus, &k.Exponent});
    RSAPublicKeyFree(Key);
    Key.KeySize = k.KeySize;
    Key.Modulus = std::move(k.Modulus);
    Key.Exponent = std::move(k.Exponent);
}

TStrings RSAKeyToSeedWords(TByteView PrivateKeyBytes) {
    TRSAPrivateKey key;
    KeyGuard guard{key};
    RSAPrivateKeyFromBytes(PrivateKeyBytes, key);
    // Also catches input too short to be read, which leaves the key empty without an error.
    if (HugeWordIsZero(key.Prime1) || HugeWordIsZero(key.Prime2)) throw ERSA("Invalid key primes");
    std::array<uint8_t, SeedPrimeBytes> primes{};
    PutPrimeBytes(key.Prime1, primes.data());
    PutPrimeBytes(key.Prime2, primes.data() + SeedPrimeBytes / 2);
    TStrings words = SeedWordsOfBytes(primes);
    OPENSSL_cleanse(primes.data(), primes.size());
    return words;
}

void RSAKeyFromSeedWords(const TStrings& Words, TRSAPrivateKey& Key, int32_t KeySize) {
    TBytes primes = SeedBytesOfWords(Words);
    TRSAPrivateKey k;
    KeyGuard guard{k};
    PrimeFromBytes(primes.data(), k.Prime1);
    PrimeFromBytes(primes.data() + SeedPrimeBytes / 2, k.Prime2);
    // Wiped before the key is completed, because RSAKeyFromPrimes throws on unsuitable primes.
    OPENSSL_cleanse(primes.data(), primes.size());
    k.KeySize = KeySize;
    RSAKeyFromPrimes(KeySize, k);
    MoveKey(k, Key);
}
