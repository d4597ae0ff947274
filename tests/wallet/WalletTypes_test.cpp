/*
 * Checks a wallet as a plain value: its fixed-size record, its address and its form as words.
 * Generated key pairs go through the conversions and back, and a known word vector ties the
 * results to constants, so that an error made alike in both directions would still show. Bad
 * lengths and bad words must return false and leave the wallet as it was.
 */
#include "wallet/WalletTypes.h"

#include <gtest/gtest.h>

#include <cctype>

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/CryptoCore/SeedVector.h"
#include "AppCore/CryptoCore/Sha256.h"
#include "WalletSupport.h"

TEST(Wallet, RecordLayoutAndConversions) {
    const TWallet& w = MadeWallet(0);
    const TBytes bytes = w.ToBytes();
    // The public key takes the first 96 bytes and the private key the other 424, together 520.
    ASSERT_EQ(bytes.size(), 520u);
    EXPECT_TRUE(std::equal(w.PubKey.data.begin(), w.PubKey.data.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(w.PrivKey.data.begin(), w.PrivKey.data.end(), bytes.begin() + 96));
    // The public key can be derived from the private one, so the two halves of a record must
    // agree.
    EXPECT_EQ(w.PubKey.ToBytes(), RSAGetPublicKey(w.PrivKey.View()));

    TWallet back;
    EXPECT_TRUE(back.FromBytes(bytes));
    EXPECT_EQ(back, w);
    // Empty, one byte short and one byte long; resize cuts the record or pads it with 7. The
    // target starts as a different wallet so that a partial write would be noticed.
    for (size_t len : {0, 519, 521}) {
        TWallet other = MadeWallet(1);
        TBytes b = bytes;
        b.resize(len, 7);
        EXPECT_FALSE(other.FromBytes(b)) << len;
        EXPECT_EQ(other, MadeWallet(1)) << len;
    }
    TBytes tail = bytes;
    tail.push_back(1);
    tail.push_back(2);
    // The temporary TBytes lives until the comparison is done, long enough for the view on it.
    EXPECT_EQ(w + TByteView(TBytes{1, 2}), tail);
    TBytes head{9};
    head.insert(head.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(TByteView(TBytes{9}) + w, head);
}

TEST(Wallet, Addresses) {
    EXPECT_NE(MadeWallet(0).GetAddress(), MadeWallet(1).GetAddress());
    EXPECT_EQ(MadeWallet(0).GetAddress(), MadeWallet(0).GetAddress());
    EXPECT_EQ(MadeWallet(0).GetAddress(), Sha256Hash(MadeWallet(0).PubKey.View()));
    const TWallet zero;
    EXPECT_TRUE(zero.IsEmpty());
    // Even an empty wallet yields an address, the hash of 96 zero bytes, so emptiness has to be
    // asked of IsEmpty().
    EXPECT_EQ(zero.GetAddress(), Sha256Hash(TBytes(96, 0)));
}

TEST(Wallet, WordsGiveBackTheSameWallet) {
    for (size_t i = 0; i < 2; ++i) {
        const TWallet& w = MadeWallet(i);
        const std::string words = w.GetWords();
        ASSERT_EQ(words[0], ' ');
        // SplitWords passes over the leading blank and counts 48 words, whereas SetWords takes the
        // text as it stands.
        EXPECT_EQ(SplitWords(words).size(), 48u);
        TWallet restored;
        EXPECT_FALSE(restored.SetWords(words));  // the leading blank makes an empty first word
        EXPECT_TRUE(restored.IsEmpty());
        ASSERT_TRUE(restored.SetWords(TrimText(words)));
        EXPECT_EQ(restored.PubKey, w.PubKey);
        EXPECT_EQ(restored.GetAddress(), w.GetAddress());
        EXPECT_EQ(restored.PrivKey, w.PrivKey);
    }
}

TEST(Wallet, CheckWordsRefusals) {
    const TStrings good = SplitWords(seedvector::kWords);
    ASSERT_TRUE(TWallet::CheckWords(good));
    // Copies the good list and swaps one word, so that a refused row differs from it in a single
    // place.
    auto with = [&](size_t at, const char* word) {
        TStrings w = good;
        w[at] = word;
        return w;
    };
    TStrings mixed = good;
    // Capitals, in a whole word or only at its start, do not make the list invalid.
    mixed[0] = "ALPHA";
    mixed[5] = "Raise";
    EXPECT_TRUE(TWallet::CheckWords(mixed));
    TStrings longer = good;
    longer.push_back("zoo");
    // First 47 and 49 words, then single swaps that keep the count at 48, so the right count alone
    // is not enough.
    const TStrings refused[] = {
        TStrings(good.begin(), good.end() - 1),
        longer,
        with(7, ""),
        with(7, "   "),
        with(7, "bitcoin"),
        with(46, "turkey"),  // the check bits differ
        with(10, "abandon"),
    };
    for (const TStrings& words : refused) EXPECT_FALSE(TWallet::CheckWords(words)) << JoinStrings(words, " ");
}

TEST(Wallet, SetWordsOfTheKnownVector) {
    TWallet w;
    ASSERT_TRUE(w.SetWords(seedvector::kWords));
    EXPECT_EQ(w.GetAddress().ToHexStr(), seedvector::kAddressHex);
    EXPECT_EQ(w.PrivKey.ToBytes(), TPrivateKey::FromBytes(Hex0xToBytes(seedvector::kPrivateKeyHex)).ToBytes());

    TWallet mixed;
    std::string upper = seedvector::kWords;
    // Raises every third character; toupper leaves blanks alone, and the cast keeps a negative
    // char from reaching it.
    for (size_t i = 0; i < upper.size(); i += 3) upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    ASSERT_TRUE(mixed.SetWords(upper));
    EXPECT_EQ(mixed, w);

    std::string twoBlanks = seedvector::kWords;
    // Doubles the first blank, which puts an empty word between the first and the second.
    twoBlanks.insert(twoBlanks.find(' '), " ");
    TWallet refused = MadeWallet(0);
    EXPECT_FALSE(refused.SetWords(twoBlanks));
    EXPECT_EQ(refused, MadeWallet(0));
}
