/*
 * Pins down the wallet's path from 64 key bytes to 47 words and back, starting from its building
 * blocks. The sorted word list supplies numbers 0 to 2047, eleven bits a word, so 47 words carry
 * 517 bits, five more than the 512 of the key. The conversion tests share the fixed vector in
 * SeedVector.h, so a mistake that cancels itself out in a round trip still shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "AppCore/CryptoCore/BIP39.h"
#include "AppCore/CryptoCore/BinConverter.h"
#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/CryptoCore/SeedPhrase.h"
#include "AppCore/Types.h"
#include "SeedVector.h"

TEST(BIP39, ListHoldsTheSortedWordsFromAbandonToZoo) {
    EXPECT_EQ(BIP39Words.front(), "abandon");
    EXPECT_EQ(BIP39Words[1], "ability");
    EXPECT_EQ(BIP39Words[1024], "length");
    EXPECT_EQ(BIP39Words.back(), "zoo");
    // Strictly sorted: bisection finds every word at its own number.
    EXPECT_TRUE(std::adjacent_find(BIP39Words.begin(), BIP39Words.end(),
                                   [](std::string_view a, std::string_view b) { return !(a < b); }) == BIP39Words.end());
    for (size_t i = 0; i < BIP39WordCount; ++i) {
        ASSERT_FALSE(BIP39Words[i].empty());
        ASSERT_EQ(BIP39InsertPosition(BIP39Words[i]), i);
        ASSERT_EQ(BIP39Words[i].find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string_view::npos);
    }
    // A word that is not in the list gets the place where it would be inserted. After "zoo" that
    // is one past the end, so the result must be checked before it is used as an index.
    EXPECT_EQ(BIP39InsertPosition("aaa"), 0u);
    EXPECT_EQ(BIP39InsertPosition("zzz"), BIP39WordCount);
}

TEST(BinConverter, Texts) {
    EXPECT_EQ(ByteToBinStr(5), "00000101");
    EXPECT_EQ(ByteToBinStr(0x80), "10000000");
    EXPECT_EQ(ByteToBinStr(0xFF), "11111111");
    EXPECT_EQ(inStringToByte("00000101"), 5);
    EXPECT_EQ(inStringToByte("10000001"), 0x81);
    // IntToBin adds no leading zeros, so 5 gives "101" where ByteToBinStr gives eight digits.
    EXPECT_EQ(IntToBin(0), "0");
    EXPECT_EQ(IntToBin(5), "101");
    EXPECT_EQ(IntToBin(2047), "11111111111");
    struct Case {
        const char* text;
        int64_t value;
    };
    // One closing B or b is accepted. Malformed text gives 0, which a caller can't tell from a
    // real zero.
    for (const Case& c : {Case{"101", 5}, Case{"101B", 5}, Case{"101b", 5}, Case{"102", 0}, Case{"", 0},
                          Case{"11111111111", 2047}, Case{"1BB", 0}, Case{" 1", 0}}) {
        EXPECT_EQ(BinToInt(c.text), c.value) << c.text;
    }
}

// Words computed from the bytes by an independent implementation of the
// mapping.
TEST(SeedPhrase, KnownBytesGiveKnownWordsAndBack) {
    const TBytes primes = Hex0xToBytes(seedvector::kPrimesHex);
    const TStrings words = SplitWords(seedvector::kWords);
    ASSERT_EQ(primes.size(), SeedPrimeBytes);
    ASSERT_EQ(words.size(), SeedWordCount);
    EXPECT_EQ(SeedWordsOfBytes(primes), words);
    EXPECT_EQ(SeedBytesOfWords(words), primes);
    // The two directions refuse a wrong size differently: 63 bytes give an empty list, while 46
    // words throw.
    EXPECT_TRUE(SeedWordsOfBytes(TBytes(63)).empty());
    EXPECT_THROW(SeedBytesOfWords(TStrings(words.begin(), words.end() - 1)), std::invalid_argument);
}

TEST(SeedPhrase, CheckBitsCatchAChangedWord) {
    const TStrings words = SplitWords(seedvector::kWords);
    EXPECT_TRUE(CheckWordsForCorrectness(words));
    struct Change {
        size_t at;
        const char* word;
    };
    // "turkey" differs from the last word "tunnel" in the check bits only;
    // the others change the key bits (and were checked to change the sum).
    for (const Change& c : {Change{46, "turkey"}, Change{46, "trigger"}, Change{10, "abandon"}, Change{10, "zoo"},
                            Change{0, "ability"}}) {
        // Every case starts from a fresh copy, so the changes don't add up.
        TStrings changed = words;
        changed[c.at] = c.word;
        EXPECT_FALSE(CheckWordsForCorrectness(changed)) << c.at << " " << c.word;
    }
    // Letter case does not matter.
    TStrings upper = words;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (std::string& w : upper)
        for (char& ch : w) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    upper[3][0] = static_cast<char>(std::tolower(static_cast<unsigned char>(upper[3][0])));
    EXPECT_TRUE(CheckWordsForCorrectness(upper));
    EXPECT_EQ(SeedBytesOfWords(upper), SeedBytesOfWords(words));
}

TEST(SearchInBIP39, IgnoresCaseAndRefusesOtherWords) {
    struct Case {
        const char* word;
        int number;
    };
    // A match needs the whole word: a prefix such as "aband" or a stray space gives -1, as do the
    // non-ASCII bytes.
    for (const Case& c : {Case{"abandon", 0}, Case{"Abandon", 0}, Case{"ABANDON", 0}, Case{"zoo", 2047},
                          Case{"ZoO", 2047}, Case{"length", 1024}, Case{"lend", 1023}, Case{"zooo", -1}, Case{"", -1}, Case{"abandon ", -1},
                          Case{" zoo", -1}, Case{"aband", -1}, Case{"\xC3\xA9t\xC3\xA9", -1}}) {
        EXPECT_EQ(SearchInBIP39(c.word), c.number) << c.word;
    }
}
