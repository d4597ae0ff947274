#include "AppCore/CryptoCore/CryptoRSA.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "AppCore/CryptoCore/BIP39.h"
#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/Logs.h"
#include "SeedVector.h"
#include "support/TempFolder.h"

namespace {

// Two generated key pairs, made once: key generation is the costly part.
const TBytes& GeneratedKey(size_t i) {
    // A local static is built on the first call, so the first test that asks pays for both keys.
    // The index is not checked and must be 0 or 1.
    static const TBytes keys[2] = {RSAGenPrivateKey(), RSAGenPrivateKey()};
    return keys[i];
}

// Gives 32 consecutive values modulo 256. Seed 200 starts at 6200 mod 256 = 56; seed 0 starts with
// a zero byte, which must survive encryption and recovery.
TBytes Hash(uint8_t seed) {
    TBytes h(32);
    for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(seed * 31 + i);
    return h;
}

}  // namespace

TEST(CryptoRSA, GeneratedKeysHaveTheirFixedSizes) {
    for (size_t i = 0; i < 2; ++i) {
        const TBytes& priv = GeneratedKey(i);
        ASSERT_EQ(priv.size(), 424u);
        // The bytes 00 02 00 00 are 512 in little-endian order, the key size in bits, which
        // matches the 64-byte signatures below.
        EXPECT_EQ(BytesToHex0x(TByteView(priv).first(4)), "0x00020000");
        const TBytes pub = RSAGetPublicKey(priv);
        ASSERT_EQ(pub.size(), 96u);
        EXPECT_EQ(BytesToHex0x(TByteView(pub).first(4)), "0x00020000");
        EXPECT_EQ(BytesToHex0x(TByteView(pub).subspan(80)), "0x0c000000010000000100000003000000");
        // Written back from its own record, a key gives the same bytes.
        TRSAPrivateKey key;
        RSAPrivateKeyFromBytes(priv, key);
        // A check that goes on after a failure, so the record is still freed on the next line.
        EXPECT_EQ(RSAPrivateKeyToBytes(key), priv);
        RSAPrivateKeyFree(key);
    }
    EXPECT_NE(GeneratedKey(0), GeneratedKey(1));
}

TEST(CryptoRSA, SignAndCheck) {
    const TBytes pub0 = RSAGetPublicKey(GeneratedKey(0));
    const TBytes pub1 = RSAGetPublicKey(GeneratedKey(1));
    for (uint8_t seed : {0, 1, 200}) {
        const TBytes h = Hash(seed);
        const TBytes sig = RSAEncrypt(GeneratedKey(0), h);
        ASSERT_EQ(sig.size(), 64u);
        // Two encryptions of one hash differ, so a signature has to be checked by recovering the
        // hash, not by comparing signatures.
        EXPECT_NE(RSAEncrypt(GeneratedKey(0), h), sig);  // random filler
        EXPECT_EQ(RSADecrypt(pub0, sig), h);
        // The wrong key may give an empty result or other bytes; both pass here, as they do for
        // the changed signature below.
        EXPECT_NE(RSADecrypt(pub1, sig), h);
        TBytes changed = sig;
        changed[40] ^= 1;
        EXPECT_NE(RSADecrypt(pub0, changed), h);
    }
}

TEST(CryptoRSA, FailuresGiveEmptyResultsAndOneLogLine) {
    TempFolder tmp;
    LogCapture log(CryptoCoreLog, tmp.path);
    // Empty keys are no failure: empty out, nothing logged.
    EXPECT_TRUE(RSAEncrypt({}, Hash(1)).empty());
    EXPECT_TRUE(RSADecrypt(TByteView{}, TBytes(64, 1)).empty());
    EXPECT_TRUE(RSADecrypt(TRSAPublicKeyContext(), TBytes(64, 1)).empty());
    EXPECT_TRUE(RSADecrypt(RSAPublicKeyContext({}), TBytes(64, 1)).empty());
    EXPECT_TRUE(RSAGetPublicKey({}).empty());
    EXPECT_EQ(log.Text(), "");

    struct Case {
        const char* proc;
        std::function<bool()> failedEmpty;
        const char* message;
    };
    TBytes big = GeneratedKey(0);
    big[1] = 0x04;  // KeySize 1024
    const TBytes pub = RSAGetPublicKey(GeneratedKey(0));
    const Case cases[] = {
        {"RSAEncrypt: ", [&] { return RSAEncrypt(big, Hash(1)).empty(); }, "procedureError Invalid key size"},
        {"RSAEncrypt: ", [&] { return RSAEncrypt(GeneratedKey(0), TBytes(54, 1)).empty(); },
         "procedureError RSA message too long"},
        {"RSADecrypt: ", [&] { return RSADecrypt(pub, TBytes(63, 1)).empty(); },
         "procedureError Invalid RSA buffer size"},
        {"RSADecrypt: ", [&] { return RSADecrypt(RSAPublicKeyContext(pub), TBytes(63, 1)).empty(); },
         "procedureError Invalid RSA buffer size"},
        {"RSADecrypt: ", [&] { return RSADecrypt(RSAPublicKeyContext(TBytes(15, 1)), TBytes(64, 1)).empty(); },
         "procedureError Invalid RSA key size"},
        {"RSADecrypt: ", [&] { return RSADecrypt(RSAPublicKeyContext(TBytes(96, 0xFF)), TBytes(64, 1)).empty(); },
         "procedureError Invalid key bytes"},
        {"RSAGetPublicKey: ", [&] { return RSAGetPublicKey(TBytes(424, 0)).empty(); }, "procedureError "},
        {"GenerateWordsOnPK: ", [&] { return GenerateWordsOnPK(TBytes(20, 0xFF)).empty(); }, "procedureError "},
        {"GeneratePKOnWords: ", [&] { return GeneratePKOnWords(TStrings(3, "zoo")).empty(); }, "procedureError "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proc);
        const size_t before = log.Lines().size();
        EXPECT_TRUE(c.failedEmpty());
        const TStrings lines = log.Lines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_NE(lines.back().find(std::string("][") + c.proc + "][lsError][Error: " + c.message), std::string::npos)
            << lines.back();
    }
}

TEST(CryptoRSA, SeedWordsGiveBackTheSameKey) {
    for (size_t i = 0; i < 2; ++i) {
        const TBytes& priv = GeneratedKey(i);
        const TStrings words = GenerateWordsOnPK(priv);
        // At 11 bits a word, 47 words hold 517 bits, five more than the 512-bit key size.
        ASSERT_EQ(words.size(), 47u);
        for (const std::string& w : words) EXPECT_GE(SearchInBIP39(w), 0) << w;
        EXPECT_TRUE(CheckWordsForCorrectness(words));
        // Same primes, so the same numbers throughout.
        EXPECT_EQ(GeneratePKOnWords(words), priv);
        TStrings upper = words;
        // The inner cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        for (std::string& w : upper)
            for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(GeneratePKOnWords(upper), priv);
        // A last word that differs in the check bits only.
        TStrings changed = words;
        // Flipping the lowest bit of the index picks the neighbouring word: 6 becomes 7 and 7
        // becomes 6. With 2048 words in the list the result stays in range.
        changed.back() = std::string(BIP39Words[static_cast<size_t>(SearchInBIP39(words.back()) ^ 1)]);
        EXPECT_FALSE(CheckWordsForCorrectness(changed));
    }
}

// Numbers that are no primes but complete to a key still make one; the words
// of the known vector give exactly the known key.
TEST(CryptoRSA, KnownWordsGiveTheKnownKey) {
    EXPECT_EQ(GeneratePKOnWords(SplitWords(seedvector::kWords)), Hex0xToBytes(seedvector::kPrivateKeyHex));
    // The joined text starts with the separator, so the expected text needs a space in front.
    EXPECT_EQ(JoinStrings(GenerateWordsOnPK(Hex0xToBytes(seedvector::kPrivateKeyHex)), " "),
              std::string(" ") + seedvector::kWords);
}
