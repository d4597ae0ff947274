/*
 * Checks Base58 text against fixed pairs and generated byte strings, encoding and decoding each
 * one, then the alphabet and coder classes on their own and the change of UTF-8 text into UTF-16
 * units. The byte strings come from a fixed seed, so a failure repeats on the next run. The
 * refusal test shares the global CryptoCoreLog, which it points at a temporary folder and closes
 * again before it reads the file.
 */
#include <gtest/gtest.h>

#include "AppCore/CryptoCore/Base58.h"
#include "AppCore/Logs.h"
#include "support/TempFolder.h"

namespace {

// Takes ints so that table rows can be plain numbers without casts; a value is cut to its low
// eight bits.
TBytes B(std::initializer_list<int> v) {
    TBytes b;
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return b;
}

TEST(Base58, KnownTexts) {
    struct Case {
        TBytes bytes;
        std::string text;
    };
    // A leading zero byte becomes one '1', and the rest is read as a big-endian number. For 0xff,
    // 255 = 4 * 58 + 23, and the digits 4 and 23 are '5' and 'Q'.
    const Case cases[] = {
        {{}, ""},
        {B({0}), "1"},
        {B({0, 0, 0}), "111"},
        {B({0, 0, 1}), "112"},
        {B({57}), "z"},
        {B({58}), "21"},
        {B({0xff}), "5Q"},
        {B({0, 0, 0x28, 0x7f, 0xb4, 0xcd}), "11233QC4"},
        // "Hello World!"
        {B({72, 101, 108, 108, 111, 32, 87, 111, 114, 108, 100, 33}), "2NEpo7TZRRrLZSi2U"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BytesEncodeBase58(c.bytes), c.text);
        EXPECT_EQ(BytesDecodeBase58(c.text), c.bytes) << c.text;
    }
}

TEST(Base58, RoundTripsKeepLeadingZeros) {
    uint32_t seed = 12345;
    // The unsigned product wraps at 32 bits by design. Bits 16 to 23 are taken because the lowest
    // bits of such a generator repeat after a few steps.
    auto next = [&] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
    for (size_t zeros : {0, 1, 2, 5}) {
        // 64, 96 and 424 are the sizes of signatures, public keys and private keys in the RSA
        // tests.
        for (size_t len : {1, 31, 32, 33, 64, 96, 424}) {
            TBytes b(zeros, 0);
            for (size_t i = 0; i < len; ++i) b.push_back(next());
            b[zeros] |= 1;  // the first byte after the zeros is not zero
            const std::string text = BytesEncodeBase58(b);
            // The count is exact because of the bit set above; a random zero byte there would add
            // another '1'.
            EXPECT_EQ(text.find_first_not_of('1'), zeros);
            EXPECT_EQ(BytesDecodeBase58(text), b) << "zeros " << zeros << " len " << len;
        }
    }
}

TEST(Base58, RefusedCharactersGiveEmptyAndOneLogLine) {
    const TempFolder tmp;
    const auto dir = tmp.path / "logs";
    ASSERT_TRUE(CryptoCoreLog.Create("CryptoCore.log", dir.string()));
    for (const char* bad : {"0", "1O", "abcI", "l", "2N Ep", "ab\xc3\xa9", "\x7f"}) {
        EXPECT_TRUE(BytesDecodeBase58(bad).empty()) << bad;
    }
    // The log is closed before its file is read. Create adds its own ending to the name, hence the
    // doubled ".log".
    CryptoCoreLog.Close();
    const std::string text = ReadFileText(dir / "CryptoCore.log.log");
    EXPECT_NE(text.find("][TEncodingAlphabet.InvalidCharacter: ][lsError][Error: procedureError Invalid character "
                        "value in input \"0\"]\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"\\xC3\\xA9\"]"), std::string::npos) << text;  // the character, escaped
    EXPECT_NE(text.find("\"\\x7F\"]"), std::string::npos) << text;
}

TEST(Base58, TheCoderOverItsAlphabet) {
    const TBase58Alphabet alphabet;
    EXPECT_EQ(alphabet.ToString(), TBase58Alphabet::Alphabet);
    EXPECT_EQ(alphabet.Length(), 58);
    // Positions count from 1, which leaves 0 free to mean "not in the alphabet".
    EXPECT_EQ(alphabet.Position('1'), 1);
    EXPECT_EQ(alphabet.Position('z'), 58);
    for (uint32_t code : {uint32_t{'0'}, uint32_t{'O'}, uint32_t{'I'}, uint32_t{'l'}, 127u, 0xE9u, 0x10000u})
        EXPECT_EQ(alphabet.Position(code), 0) << code;

    const TBase58 coder;
    const TBytes bytes = {0, 0, 1, 2, 3, 250};
    EXPECT_EQ(coder.Encode(bytes), BytesEncodeBase58(bytes));
    EXPECT_EQ(coder.Decode(coder.Encode(bytes)), bytes);

    // An alphabet of another length than asked for, or an empty one, is
    // refused; a character outside the table is left out of it.
    EXPECT_THROW(TEncodingAlphabet(58, "123"), std::invalid_argument);
    EXPECT_THROW(TEncodingAlphabet(0, ""), std::invalid_argument);
    // The literal is split because "\x80b" would be read as one escape. The character left out
    // still takes up its place, so 'b' is at 3.
    const TEncodingAlphabet wide(3, "a\x80" "b");
    EXPECT_EQ(wide.Position('a'), 1);
    EXPECT_EQ(wide.Position('b'), 3);
    EXPECT_EQ(wide.Position(0x80), 0);
}

TEST(Base58, StringToCharArrayGivesUtf16Units) {
    struct Case {
        std::string_view text;
        std::u16string units;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xc3\xa9", u"\u00e9"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xf0\x9f\x98\x80", u"\xd83d\xde00"},  // a pair of surrogates
        {"\xc3", u"\xfffd"},                      // cut short
        {"\x80" "a", u"\xfffd" "a"},              // no lead byte
        {"\xc0\xaf", u"\xfffd\xfffd"},           // an overlong form
        {"\xed\xa0\x80", u"\xfffd\xfffd\xfffd"},  // an encoded surrogate
    };
    // Malformed input is replaced, not refused: in these rows each bad byte gives one U+FFFD. For
    // the surrogate pair, U+1F600 less 0x10000 is 0xF600, whose upper and lower ten bits give D83D
    // and DE00.
    for (const Case& c : cases) EXPECT_EQ(StringToCharArray(c.text), c.units) << c.text;
}

}  // namespace
