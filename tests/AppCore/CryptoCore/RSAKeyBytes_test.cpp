/*
 * Checks the byte form of numbers and RSA keys in both directions. A nonzero number is written as
 * two 32-bit words and then its limbs, all little-endian, and a key is its KeySize followed by
 * numbers that each carry a length in front. The known key from the seed vectors is read, written
 * back, reduced to its public half and turned into seed words. Damaged copies of it show what the
 * readers refuse, and that a refused read leaves the target as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Types.h"
#include "SeedVector.h"

namespace {

TBytes Hex(const char* text) { return Hex0xToBytes(text); }
std::string HexOf(TByteView b) { return BytesToHex0x(b); }

// Limbs are given least significant first, so Number({0, 1}) is 2^32.
HugeWord Number(std::initializer_list<uint32_t> limbs) {
    HugeWord v;
    HugeWordResize(v, static_cast<int32_t>(limbs.size()));
    int32_t i = 0;
    for (uint32_t l : limbs) v.Data[i++] = l;
    return v;
}

bool SameNumber(const HugeWord& a, const HugeWord& b) { return HugeWordToBytes(a) == HugeWordToBytes(b); }

}  // namespace

TEST(KeyBytes, NumberForms) {
    struct Case {
        HugeWord value;
        const char* hex;
    };
    const Case cases[] = {
        {HugeWord(), "0x00"},
        {Number({3}), "0x010000000100000003000000"},
        {Number({0, 1}), "0x02000000020000000000000001000000"},
        {Number({0x04030201, 0x08070605}), "0x02000000020000000102030405060708"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        // The hex helper gives 0x0 for the bytes of zero, so the table's 0x00 is swapped for that
        // text before comparing.
        EXPECT_EQ(HexOf(HugeWordToBytes(c.value)), c.hex == std::string("0x00") ? "0x0" : c.hex);
        // The target starts with three limbs, so reading zero or a shorter number has to drop the
        // old ones.
        HugeWord back = Number({9, 9, 9});
        HugeWordFromBytes(HugeWordToBytes(c.value), back);
        EXPECT_TRUE(HugeWordEquals(back, c.value));
        EXPECT_EQ(back.Alloc, back.Used);
    }
}

// A value that once held more limbs is written with Alloc equal to Used.
TEST(KeyBytes, AllocIsWrittenAsUsed) {
    HugeWord v = Number({1, 2, 3, 4, 5, 6});
    HugeWordResize(v, 2);
    // Guards the setup: if shrinking released the spare limbs, Alloc would equal Used anyway and
    // the next check would prove nothing.
    ASSERT_GT(v.Alloc, v.Used);
    EXPECT_EQ(HexOf(HugeWordToBytes(v)), "0x02000000020000000100000002000000");
}

TEST(KeyBytes, MalformedNumbersAreRefused) {
    // Some strings end inside the two header words. Others promise more limbs than they hold: a
    // first word of 2 needs 8 bytes of limbs, but only 4 follow.
    for (const char* hex : {"", "0x01", "0x0100", "0x010000000100", "0x01000000010000", "0x0200000002000000aabbccdd",
                            "0xffffffff02000000aabbccdd", "0x0100000001000000aabbcc"}) {
        SCOPED_TRACE(hex);
        HugeWord v = Number({7});
        EXPECT_THROW(HugeWordFromBytes(Hex(hex), v), ERSA);
        EXPECT_TRUE(HugeWordEquals(v, Number({7})));
    }
    // Bytes after the limbs inside a field are not part of the number.
    HugeWord v;
    // The first header word is the limb count. Here it is 1, so one limb with the value 3 is read;
    // the 5 in the second word asks for nothing, and the last two bytes are ignored.
    HugeWordFromBytes(Hex("0x0100000005000000030000000000"), v);
    EXPECT_TRUE(HugeWordEquals(v, Number({3})));
}

TEST(KeyBytes, KnownPrivateKeyRoundTrips) {
    const TBytes bytes = Hex(seedvector::kPrivateKeyHex);
    // A 16-limb number takes 4 bytes of length, 8 of header and 64 of limbs, 76 in all; an 8-limb
    // one takes 44 and a one-limb one 16. With KeySize that makes 4 + 3*76 + 16 + 4*44 = 424,
    // which leaves no room for Coefficient.
    ASSERT_EQ(bytes.size(), 424u);
    TRSAPrivateKey key;
    RSAPrivateKeyFromBytes(bytes, key);
    EXPECT_EQ(key.KeySize, 512);
    EXPECT_EQ(key.Modulus.Used, 16);
    EXPECT_EQ(key.Exponent.Used, 16);
    EXPECT_TRUE(HugeWordEquals(key.PublicExponent, Number({3})));
    EXPECT_EQ(key.Prime1.Used, 8);
    EXPECT_EQ(key.Phi.Used, 16);
    EXPECT_EQ(key.Exponent2.Used, 8);
    EXPECT_EQ(RSAPrivateKeyToBytes(key), bytes);

    TRSAPublicKey pub;
    RSAPublicKeyFromPrivate(key, pub);
    const TBytes pubBytes = RSAPublicKeyToBytes(pub);
    // KeySize, the 16-limb modulus and the one-limb exponent: 4 + 76 + 16 = 96.
    ASSERT_EQ(pubBytes.size(), 96u);
    EXPECT_EQ(HexOf(TByteView(pubBytes).first(4)), "0x00020000");
    // The address is the hash of exactly these bytes, so a change in the layout would change the
    // address of an existing key.
    EXPECT_EQ(Sha256Hash(pubBytes).ToHexStr(), seedvector::kAddressHex);
    TRSAPublicKey pub2;
    RSAPublicKeyFromBytes(pubBytes, pub2);
    EXPECT_EQ(RSAPublicKeyToBytes(pub2), pubBytes);
    RSAPrivateKeyFree(key);
}

// A key string shorter than 424 bytes sits at the start of the fixed record;
// the zero bytes after it are never read.
TEST(KeyBytes, ShortKeyInsideTheFixedRecord) {
    TRSAPrivateKey key;
    key.KeySize = 512;
    key.Modulus = Number({11, 12});
    key.Exponent = Number({13});
    HugeWordAssignWord32(key.PublicExponent, 3);
    key.Prime1 = Number({5});
    const TBytes bytes = RSAPrivateKeyToBytes(key);
    ASSERT_LT(bytes.size(), 424u);
    const TPrivateKey record = TPrivateKey::FromBytes(bytes);
    TRSAPrivateKey back;
    RSAPrivateKeyFromBytes(record.View(), back);
    EXPECT_EQ(RSAPrivateKeyToBytes(back), bytes);
    // Prime2 was left unset, so a nonzero value would mean that the fields had slipped out of
    // step.
    EXPECT_TRUE(HugeWordIsZero(back.Prime2));
}

// Reading is all or nothing. With only the last byte missing, the size and modulus have already
// been parsed well when the error turns up, yet neither may reach the caller's key.
TEST(KeyBytes, MalformedKeysLeaveTheRecordAsItWas) {
    const TBytes good = Hex(seedvector::kPrivateKeyHex);
    TRSAPrivateKey before;
    before.KeySize = 64;
    before.Modulus = Number({77});
    // Fifteen bytes or fewer are not read at all; truncated or damaged longer
    // strings raise.
    struct Case {
        TBytes bytes;
        bool raises;
    };
    TBytes zeroLength = good;
    // Bytes 4 to 7 hold the length of the modulus field, and byte 8 starts its limb count.
    zeroLength[4] = zeroLength[5] = zeroLength[6] = zeroLength[7] = 0;
    TBytes overlong = good;
    overlong[7] = 0x10;
    TBytes usedTooBig = good;
    // 17 limbs need 68 bytes, but the field holds only 64 after its header.
    usedTooBig[8] = 17;
    const Case cases[] = {
        {TBytes(good.begin(), good.begin() + 15), false},
        {TBytes(), false},
        {TBytes(good.begin(), good.begin() + 16), true},
        {TBytes(good.begin(), good.begin() + 200), true},
        {TBytes(good.begin(), good.end() - 1), true},
        {zeroLength, true},
        {overlong, true},
        {usedTooBig, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        TRSAPrivateKey key;
        key.KeySize = before.KeySize;
        key.Modulus = before.Modulus;
        if (c.raises) {
            EXPECT_THROW(RSAPrivateKeyFromBytes(c.bytes, key), ERSA);
        } else {
            EXPECT_NO_THROW(RSAPrivateKeyFromBytes(c.bytes, key));
        }
        EXPECT_EQ(key.KeySize, 64);
        EXPECT_TRUE(HugeWordEquals(key.Modulus, before.Modulus));
    }
    // The same for public keys.
    TRSAPrivateKey full;
    RSAPrivateKeyFromBytes(good, full);
    TRSAPublicKey pub;
    RSAPublicKeyFromPrivate(full, pub);
    const TBytes pubBytes = RSAPublicKeyToBytes(pub);
    // The cuts fall right after the modulus header, between modulus and exponent (4 + 76 = 80),
    // and one byte before the end.
    for (size_t len : {16, 80, 95}) {
        TRSAPublicKey k;
        k.KeySize = 64;
        EXPECT_THROW(RSAPublicKeyFromBytes(TByteView(pubBytes).first(len), k), ERSA) << len;
        EXPECT_EQ(k.KeySize, 64);
    }
    TRSAPublicKey untouched;
    RSAPublicKeyFromBytes(TByteView(pubBytes).first(15), untouched);
    EXPECT_EQ(untouched.KeySize, 0);
    RSAPrivateKeyFree(full);
}

TEST(KeyBytes, SigningKeyNeedsSize512) {
    const TBytes good = Hex(seedvector::kPrivateKeyHex);
    TRSAPrivateKey full;
    RSAPrivateKeyFromBytes(good, full);

    TRSAPrivateKey key;
    RSASigningKeyFromBytes(good, key);
    EXPECT_EQ(key.KeySize, 512);
    EXPECT_TRUE(SameNumber(key.Modulus, full.Modulus));
    EXPECT_TRUE(SameNumber(key.Exponent, full.Exponent));
    EXPECT_TRUE(SameNumber(key.PublicExponent, full.PublicExponent));
    EXPECT_TRUE(SameNumber(key.Prime1, full.Prime1));

    // Damage after the first three numbers does not stop signing.
    TBytes damaged(good.begin(), good.begin() + 200);
    // The size and the first three numbers end at byte 4 + 76 + 76 + 16 = 172, so the cut at 200
    // falls inside Prime1. That prime and the numbers after it stay zero instead of raising.
    TRSAPrivateKey partial;
    RSASigningKeyFromBytes(damaged, partial);
    EXPECT_TRUE(SameNumber(partial.Modulus, full.Modulus));
    EXPECT_TRUE(HugeWordIsZero(partial.Prime1));
    EXPECT_TRUE(HugeWordIsZero(partial.Exponent2));

    TBytes big = good;
    big[1] = 0x04;  // 1024
    TRSAPrivateKey refused;
    // Caught by hand because the text matters here too, not only the type.
    try {
        RSASigningKeyFromBytes(big, refused);
        ADD_FAILURE() << "no error";
    } catch (const ERSA& e) {
        EXPECT_STREQ(e.what(), "Invalid key size");
    }
    // Only signing keys need 512 bits.
    TRSAPublicKey pub;
    RSAPublicKeyFromPrivate(full, pub);
    TBytes pubBytes = RSAPublicKeyToBytes(pub);
    pubBytes[1] = 0x04;
    TRSAPublicKey pub1024;
    // The modulus still has 16 limbs, so the reader does not hold KeySize against the length of
    // the modulus.
    RSAPublicKeyFromBytes(pubBytes, pub1024);
    EXPECT_EQ(pub1024.KeySize, 1024);
    RSAPrivateKeyFree(full);
}

TEST(KeyBytes, SeedWordsOfTheKnownKey) {
    const TBytes bytes = Hex(seedvector::kPrivateKeyHex);
    // The joined text begins with a space that kWords does not have.
    EXPECT_EQ(JoinStrings(RSAKeyToSeedWords(bytes), " "), std::string(" ") + seedvector::kWords);
    TRSAPrivateKey key;
    // The words bring back every number of the key, since the bytes written from it are compared
    // in full.
    RSAKeyFromSeedWords(SplitWords(seedvector::kWords), key, 512);
    EXPECT_EQ(RSAPrivateKeyToBytes(key), bytes);
    RSAPrivateKeyFree(key);

    // A key without primes has no seed words.
    TRSAPrivateKey noPrimes;
    noPrimes.KeySize = 512;
    noPrimes.Modulus = Number({1, 2});
    EXPECT_THROW(RSAKeyToSeedWords(RSAPrivateKeyToBytes(noPrimes)), ERSA);
}
