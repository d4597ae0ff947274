/*
 * Tests RSA keys from their making to their use: generating them or deriving them from given
 * primes, signing with random filler, and checking signatures. Most tests start from one fixed
 * key, so that only the filler varies between runs, and compare either the recovered message or
 * the exact error text. Small helpers convert between big-endian blocks and numbers and sign
 * blocks laid out by hand, which lets the decoder be tested on padding that the normal signing
 * path would not produce.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/CryptoCore/RSAOperations.h"
#include "HexNumber.h"

namespace {

// A fixed 511-bit key: p of 256 bits, q of 255 bits, neither one more than a
// multiple of 3.
const char* kPrime1 = "e2b59896b2061ecc65d464fd29e78b06a72ed5081755c6de88b409c8a3a16d93";
// The public exponent 3 has an inverse modulo (p - 1)(q - 1) only if 3 divides neither factor,
// hence the rule about multiples of 3.
const char* kPrime2 = "671076cb007e07127168fcfb23e0709e82c2c4ba57459cec81feaf2bce99106f";

TRSAPrivateKey FixedKey() {
    TRSAPrivateKey key;
    key.Prime1 = Hex(kPrime1);
    key.Prime2 = Hex(kPrime2);
    RSAKeyFromPrimes(512, key);
    return key;
}

// Takes over size, modulus and public exponent; the private numbers stay behind.
TRSAPublicKey PublicOf(const TRSAPrivateKey& key) {
    TRSAPublicKey pub;
    RSAPublicKeyFromPrivate(key, pub);
    return pub;
}

// The text of the ERSA raised by f, or "" when f raises nothing.
std::string ErrorOf(const std::function<void()>& f) {
    // Only ERSA is turned into text. Another exception type passes through and fails the test.
    try {
        f();
    } catch (const ERSA& e) {
        return e.what();
    }
    return "";
}

// Writes x into exactly k bytes, filling from the end: byte j, counted from the least significant,
// comes from limb j / 4 shifted down by 8 * (j % 4). For x = 0x0102 and k = 4 the result is 00 00
// 01 02. A number longer than k bytes loses its top bytes.
TBytes BigEndian(const HugeWord& x, size_t k) {
    TBytes b(k, 0);
    for (size_t j = 0; j < k && j / 4 < static_cast<size_t>(x.Used); ++j)
        b[k - 1 - j] = static_cast<uint8_t>(x.Data[j / 4] >> (8 * (j % 4)));
    return b;
}

// Shifts in one byte at a time, so 01 02 gives 1 and then 1 * 256 + 2 = 258. No bytes give zero.
HugeWord FromBigEndian(const TBytes& b) {
    HugeWord x, d;
    for (uint8_t c : b) {
        HugeWordShl(x, 8);
        HugeWordAssignWord32(d, c);
        HugeWordAdd(x, d);
    }
    return x;
}

// The private-key operation on a hand-made encoded block.
TBytes SignBlock(const TRSAPrivateKey& key, const TBytes& em) {
    // No padding is added, so em must be below the modulus to come back unchanged from the public
    // operation. The fixed modulus starts with 0x5b, which leaves room for blocks starting with
    // 0x00 or 0x01.
    HugeWord s;
    HugeWordPowerMod(FromBigEndian(em), key.Exponent, key.Modulus, s);
    return BigEndian(s, 64);
}

// A 32-byte message running from 0xA0 to 0xBF; with all bytes different, a shifted or reordered
// result cannot pass for it.
const TBytes kHash = [] {
    TBytes h(32);
    for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(0xA0 + i);
    return h;
}();

TEST(RSAKeys, KeySizeRules) {
    // Zero, a negative size, and two positive sizes that are not multiples of 32.
    for (int32_t size : {0, 100, 500, -512}) {
        SCOPED_TRACE(size);
        TRSAPrivateKey key;
        key.KeySize = size;
        TRSAPublicKey pub;
        EXPECT_EQ(ErrorOf([&] { RSAPublicKeyFromPrivate(key, pub); }), "Invalid RSA key size");
        EXPECT_EQ(ErrorOf([&] { RSAGenerateKey(size, key); }), "Invalid RSA key size");
        EXPECT_EQ(ErrorOf([&] { RSAPrivateEncrypt(key, kHash); }), "Invalid RSA key size");
        // This call reports a bad size by returning false where the ones above raise, and the size
        // stored in the key earlier is gone afterwards.
        EXPECT_FALSE(RSANewPrivateKey(size, key));
        EXPECT_EQ(key.KeySize, 0);
    }
    // The modulus has 511 bits in both rounds, so the size is copied without being held against
    // it.
    for (int32_t size : {512, 1024}) {
        TRSAPrivateKey key = FixedKey();
        key.KeySize = size;
        TRSAPublicKey pub;
        RSAPublicKeyFromPrivate(key, pub);
        EXPECT_EQ(pub.KeySize, size);
    }
}

TEST(RSAKeys, GeneratedKeyMeetsThePrimeRules) {
    TRSAPrivateKey key;
    ASSERT_TRUE(RSANewPrivateKey(512, key));
    EXPECT_EQ(key.KeySize, 512);
    const HugeWord &p = key.Prime1, &q = key.Prime2;
    EXPECT_EQ(HugeWordBitLength(p), 256);
    // HugeWordSubtract works in place, so the difference is taken on a copy of p.
    HugeWord gap(p), two65;
    HugeWordSubtract(gap, q);
    // p and q must differ by more than 2^65, because primes close together could be found by
    // searching near the square root of the modulus.
    HugeWordSetBit(two65, 65);
    EXPECT_GT(HugeWordCompare(p, q), 0);
    EXPECT_GT(HugeWordCompare(gap, two65), 0);
    EXPECT_NE(HugeWordIsProbablePrime(p), TPrimality::NotPrime);
    EXPECT_NE(HugeWordIsProbablePrime(q), TPrimality::NotPrime);
    EXPECT_EQ(HugeWordCompareWord32(key.PublicExponent, 3), 0);
    EXPECT_EQ(key.Modulus.Used, 16);
    // 505 bits is 63 * 8 + 1, so the modulus fills 64 bytes and is at least 2^504. An encoded
    // block with a zero first byte is below 2^504 and therefore always below the modulus.
    EXPECT_GE(HugeWordBitLength(key.Modulus), 505);
    EXPECT_LE(HugeWordBitLength(key.Modulus), 511);
    HugeWord pq, ed, r, p1(p), q1(q), phi;
    HugeWordMultiply(pq, p, q);
    EXPECT_TRUE(HugeWordEquals(pq, key.Modulus));
    HugeWordSubtractWord32(p1, 1);
    HugeWordSubtractWord32(q1, 1);
    HugeWordMultiply(phi, p1, q1);
    EXPECT_TRUE(HugeWordEquals(phi, key.Phi));
    HugeWordMultiply(ed, key.Exponent, key.PublicExponent);
    HugeWordMod(ed, key.Phi, r);
    EXPECT_TRUE(HugeWordIsOne(r));
    // Exponent1 and Exponent2 are the private exponent reduced modulo p - 1 and q - 1; p1 and q1
    // already hold those values.
    HugeWordMod(key.Exponent, p1, r);
    EXPECT_TRUE(HugeWordEquals(r, key.Exponent1));
    HugeWordMod(key.Exponent, q1, r);
    EXPECT_TRUE(HugeWordEquals(r, key.Exponent2));
    // The key maker leaves Coefficient at zero, so code that uses a key must not expect it to be
    // filled.
    EXPECT_TRUE(HugeWordIsZero(key.Coefficient));

    const TRSAPublicKey pub = PublicOf(key);
    EXPECT_EQ(pub.KeySize, 512);
    EXPECT_TRUE(HugeWordEquals(pub.Modulus, key.Modulus));
    EXPECT_EQ(HugeWordCompareWord32(pub.Exponent, 3), 0);
    // The public numbers carry no spare limbs, unlike a number that has shrunk during calculation.
    EXPECT_EQ(pub.Modulus.Alloc, pub.Modulus.Used);
    EXPECT_EQ(pub.Exponent.Alloc, 1);
    EXPECT_EQ(RSAPublicDecrypt(pub, RSAPrivateEncrypt(key, kHash)), kHash);

    RSAPrivateKeyFree(key);
    EXPECT_EQ(key.KeySize, 0);
    // Freeing also drops the limb storage, so the key has to be filled again before further use.
    EXPECT_EQ(key.Modulus.Data, nullptr);
    EXPECT_EQ(key.Prime1.Alloc, 0);
}

TEST(RSAKeys, KeyFromPrimes) {
    const TRSAPrivateKey key = FixedKey();
    EXPECT_EQ(ToHex(key.Modulus),
              "5b45a4f1a5d0a7f88d570f90555afcbc3dce2f2bc84283baaed94ddc03228130c8955dd0dd867805272133c6b134996ffa7822e0f5"
              "49ccf674215e90d0b2b2bd");
    EXPECT_EQ(ToHex(key.Prime1), kPrime1);
    HugeWord ed, r;
    HugeWordMultiply(ed, key.Exponent, key.PublicExponent);
    HugeWordMod(ed, key.Phi, r);
    EXPECT_TRUE(HugeWordIsOne(r));

    // The short second number has 127 bits, so with p the product has at most 383 bits, far from
    // the 505 a 512-bit key needs.
    struct {
        const char *p, *q;
    } bad[] = {
        {"7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed", kPrime2},  // 3 divides p - 1
        {kPrime1, "671076cb007e07127168fcfb23e0709e"},                                   // modulus too short
        {"0", kPrime2},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.p);
        TRSAPrivateKey k;
        k.Prime1 = Hex(c.p);
        k.Prime2 = Hex(c.q);
        EXPECT_EQ(ErrorOf([&] { RSAKeyFromPrimes(512, k); }), "Invalid RSA primes");
        // A refused pair leaves no half-built key: the size stays 0 and no modulus is stored.
        EXPECT_EQ(k.KeySize, 0);
        EXPECT_TRUE(HugeWordIsZero(k.Modulus));
    }
}

TEST(RSAKeys, SignaturesDifferAndCheckToTheMessage) {
    const TRSAPrivateKey key = FixedKey();
    const TRSAPublicKey pub = PublicOf(key);
    const TBytes a = RSAPrivateEncrypt(key, kHash), b = RSAPrivateEncrypt(key, kHash);
    ASSERT_EQ(a.size(), 64u);
    // The filler is random, so signing the same message twice gives different bytes. Signatures
    // can therefore be compared only by what they decode to.
    EXPECT_NE(a, b);
    EXPECT_EQ(RSAPublicDecrypt(pub, a), kHash);
    EXPECT_EQ(RSAPublicDecrypt(pub, b), kHash);
    TBytes changedHash = kHash;
    changedHash[5] ^= 1;
    EXPECT_NE(RSAPublicDecrypt(pub, a), changedHash);

    // The longest message is 64 - 11 = 53 bytes: two leading bytes, eight of filler and the zero
    // separator take the other 11. An empty message is allowed.
    for (size_t length : {0, 1, 53}) {
        const TBytes m(length, 0x33);
        EXPECT_EQ(RSAPublicDecrypt(pub, RSAPrivateEncrypt(key, m)), m) << length;
    }
    EXPECT_EQ(ErrorOf([&] { RSAPrivateEncrypt(key, TBytes(54, 1)); }), "RSA message too long");
}

TEST(RSAKeys, EveryKeyFormSignsTheSame) {
    const TRSAPrivateKey full = FixedKey();
    const TRSAPublicKey pub = PublicOf(full);
    // Primes in either order, no primes at all, and primes that do not belong
    // to the modulus all give signatures that check.
    struct {
        const char *p, *q;
    } forms[] = {{kPrime1, kPrime2}, {kPrime2, kPrime1}, {"0", "0"}, {kPrime1, kPrime1}, {"b", "d"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(std::string(f.p) + " " + f.q);
        TRSAPrivateKey key;
        // Phi, Exponent1 and Exponent2 are left at zero, so signing has to manage with the
        // modulus, the exponent and whatever primes it is given. The last pair, 11 and 13,
        // multiplies to 143 and not to the modulus.
        key.KeySize = 512;
        key.Modulus = full.Modulus;
        key.Exponent = full.Exponent;
        key.PublicExponent = full.PublicExponent;
        key.Prime1 = Hex(f.p);
        key.Prime2 = Hex(f.q);
        EXPECT_EQ(RSAPublicDecrypt(pub, RSAPrivateEncrypt(key, kHash)), kHash);
    }
}

TEST(RSAKeys, CheckingRefusesBadSignatures) {
    const TRSAPrivateKey key = FixedKey();
    const TRSAPublicKey pub = PublicOf(key);
    const TBytes sig = RSAPrivateEncrypt(key, kHash);

    EXPECT_EQ(ErrorOf([&] { RSAPublicDecrypt(pub, TBytes(sig.begin(), sig.end() - 1)); }), "Invalid RSA buffer size");
    // The length must be exactly 64, so even an added zero byte is refused.
    TBytes longer = sig;
    longer.push_back(0);
    EXPECT_EQ(ErrorOf([&] { RSAPublicDecrypt(pub, longer); }), "Invalid RSA buffer size");

    // The signature plus the modulus is the same number modulo n, refused.
    HugeWord plus = FromBigEndian(sig);
    // Both terms are below 2^511, so the sum still fits in 64 bytes. Its cube modulo n equals that
    // of the signature, so without a range check one signature would have a second valid form.
    HugeWordAdd(plus, key.Modulus);
    EXPECT_EQ(ErrorOf([&] { RSAPublicDecrypt(pub, BigEndian(plus, 64)); }), "Invalid RSA message");
    EXPECT_EQ(ErrorOf([&] { RSAPublicDecrypt(pub, TBytes(64, 0xFF)); }), "Invalid RSA message");

    // A changed byte anywhere either fails to decode or decodes to other bytes.
    for (size_t i : {0, 1, 20, 40, 62, 63}) {
        TBytes bad = sig;
        // Depending on the signature, flipping this bit in byte 0 may lift the number above the
        // modulus or lower it, which is one reason why either outcome is accepted.
        bad[i] ^= 0x40;
        TBytes out;
        const std::string err = ErrorOf([&] { out = RSAPublicDecrypt(pub, bad); });
        EXPECT_TRUE(err == "Invalid RSA message" || (err.empty() && out != kHash)) << i << " " << err;
    }
}

TEST(RSAKeys, DecodingOfHandMadeBlocks) {
    const TRSAPrivateKey key = FixedKey();
    const TRSAPublicKey pub = PublicOf(key);
    // Fills 64 bytes with one value and then lays head over the start.
    auto block = [](std::initializer_list<uint8_t> head, uint8_t fill) {
        TBytes em(64, fill);
        std::copy(head.begin(), head.end(), em.begin());
        return em;
    };
    // An empty error means the block decodes, and length is then the number of message bytes after
    // the separator: 64 - 3 = 61 in the first case.
    struct {
        const char* name;
        TBytes em;
        std::string error;
        size_t length;
    } cases[] = {
        {"separator right after 0x02", block({0x00, 0x02, 0x00}, 0x7E), "", 61},
        {"separator at the end", block({0x00, 0x02}, 0x11), "", 0},
        {"no separator", block({0x00, 0x02}, 0x11), "Invalid RSA message", 0},
        {"block type 1", block({0x00, 0x01, 0xFF, 0x00}, 0x22), "Invalid RSA message", 0},
        {"leading byte not zero", block({0x01, 0x02, 0x00}, 0x22), "Invalid RSA message", 0},
    };
    // block() can only set leading bytes, so the final separator goes in here. Without it this
    // case would be the same block as "no separator".
    cases[1].em[63] = 0x00;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes out;
        EXPECT_EQ(ErrorOf([&] { out = RSAPublicDecrypt(pub, SignBlock(key, c.em)); }), c.error);
        if (c.error.empty()) {
            ASSERT_EQ(out.size(), c.length);
            // The message is whatever follows the separator, so it must equal the tail of the
            // block.
            EXPECT_TRUE(std::equal(out.begin(), out.end(), c.em.end() - static_cast<ptrdiff_t>(c.length)));
        }
    }
}

TEST(RSAKeys, OperationArgumentErrors) {
    const TRSAPrivateKey key = FixedKey();
    const TRSAPublicKey pub = PublicOf(key);
    TBytes buffer(64), sig = RSAPrivateEncrypt(key, kHash);
    std::span<uint8_t> none;
    EXPECT_EQ(ErrorOf([&] { RSAEncryptMessage(RSAEncodingOAEP, key, kHash, buffer); }), "Invalid RSA encryption type");
    EXPECT_EQ(ErrorOf([&] { RSAEncryptMessage(7, key, kHash, buffer); }), "Invalid RSA encryption type");
    EXPECT_EQ(ErrorOf([&] { RSADecryptMessage(RSAEncodingOAEP, pub, sig, buffer); }), "Invalid RSA encryption type");
    EXPECT_EQ(ErrorOf([&] { RSAEncryptMessage(RSAEncodingBlockType2, key, kHash, none); }), "Invalid RSA buffer size");
    // Signing needs room for the whole 64-byte block, while checking needs only room for the
    // message, here 32 bytes.
    EXPECT_EQ(ErrorOf([&] { RSAEncryptMessage(RSAEncodingBlockType2, key, kHash, std::span(buffer).first(63)); }),
              "Invalid RSA buffer size");
    EXPECT_EQ(ErrorOf([&] { RSADecryptMessage(RSAEncodingBlockType2, pub, sig, std::span(buffer).first(31)); }),
              "Invalid RSA buffer size");
    // A private exponent of zero gives a result that never fills the limbs:
    // signing tries new filler and then fails.
    TRSAPrivateKey zeroExponent;
    // Exponent is left unset and so is zero.
    zeroExponent.KeySize = 512;
    zeroExponent.Modulus = key.Modulus;
    EXPECT_EQ(ErrorOf([&] { RSAPrivateEncrypt(zeroExponent, kHash); }), "Invalid RSA message");
    // A key size far beyond the modulus (as read from foreign bytes) is refused
    // without buffers of that size.
    TRSAPrivateKey huge = FixedKey();
    // This is a multiple of 32 and passes the size rule, as PublicOf shows, but stands for
    // 268435452 bytes. The 64-byte signature then fails on its length.
    huge.KeySize = 0x7FFFFFE0;
    TRSAPublicKey hugePub = PublicOf(huge);
    EXPECT_EQ(ErrorOf([&] { RSAPrivateEncrypt(huge, kHash); }), "Invalid RSA message");
    EXPECT_EQ(ErrorOf([&] { RSAPublicDecrypt(hugePub, sig); }), "Invalid RSA buffer size");
    EXPECT_EQ(RSAEncryptMessage(RSAEncodingBlockType2, key, kHash, buffer), 64);
    // Input and output are the same buffer, so checking must work in place. The call returns the
    // message length, and the message lands at the start of the buffer.
    EXPECT_EQ(RSADecryptMessage(RSAEncodingBlockType2, pub, buffer, buffer), 32);
    EXPECT_TRUE(std::equal(kHash.begin(), kHash.end(), buffer.begin()));
}

TEST(RSAKeys, PublicOperationOnEveryModulusKind) {
    // Odd moduli of the fixed sizes, an even one and one beyond the fixed
    // sizes, against the plain modular power.
    HugeWord big;
    HugeWordRandomLimbs(big, 38);
    // 38 limbs are 1216 bits. Setting the top bit fixes that length, and setting bit 0 makes the
    // number odd.
    HugeWordSetBit(big, 38 * 32 - 1);
    HugeWordSetBit0(big);
    HugeWord even(FixedKey().Modulus);
    // Doubling makes the modulus even and 512 bits long, so it still has 16 limbs.
    HugeWordShl1(even);
    for (const HugeWord& n : {FixedKey().Modulus, Hex("fffffffb"), even, big}) {
        SCOPED_TRACE(ToHex(n));
        TRSAPublicKey pub;
        // KeySize stays 512 for all four moduli, though they have from 1 to 38 limbs.
        pub.KeySize = 512;
        pub.Modulus = n;
        HugeWordAssignWord32(pub.Exponent, 3);
        for (int i = 0; i < 5; ++i) {
            HugeWord x, got, want;
            HugeWordRandomLimbs(x, n.Used);
            // Random limbs may exceed n, so the operand is first reduced below it.
            HugeWordMod(x, n, x);
            RSAPublicOperation(pub, x, got);
            HugeWordPowerMod(x, pub.Exponent, n, want);
            EXPECT_EQ(ToHex(got), ToHex(want));
        }
    }
}

}  // namespace
