/*
 * Pins the byte and text conversions of the fixed-size records and the free helpers for hex,
 * amounts, words and integers. Most tests build input with Seq, whose rising bytes make a cut, a
 * shift or a swapped order visible. Hashes, keys and text records differ in how they treat input
 * of the wrong length, so each rule has its own case.
 */
#include <gtest/gtest.h>

#include "AppCore/CryptoCore/Base58.h"
#include "AppCore/Types.h"

namespace {

// Byte i is first + i modulo 256: Seq(3) is 1, 2, 3, and in a long run the byte at index 255 is 0
// before counting restarts at 1.
TBytes Seq(size_t n, uint8_t first = 1) {
    TBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
    return b;
}

// Raw bytes of another length are refused and give an empty hash, unlike decoded text, which is
// cut or padded.
TEST(THash, FromBytesTakesExactly32) {
    EXPECT_TRUE(THash::FromBytes(Seq(31)).IsEmpty());
    EXPECT_TRUE(THash::FromBytes(Seq(33)).IsEmpty());
    EXPECT_TRUE(THash::FromBytes(TBytes{}).IsEmpty());
    EXPECT_EQ(THash::FromBytes(Seq(32)).ToBytes(), Seq(32));
}

TEST(THash, FromTextKeepsFirst32OrPadsWithZeros) {
    const THash longer = THash::FromString(BytesEncodeBase58(Seq(33)));
    EXPECT_EQ(longer.ToBytes(), Seq(32));
    // `twenty` is encoded first and only then resized, so it serves as both the input and the
    // padded expectation.
    TBytes twenty = Seq(20);
    const THash shorter = THash::FromString(BytesEncodeBase58(twenty));
    twenty.resize(32, 0);
    EXPECT_EQ(shorter.ToBytes(), twenty);
    const THash h = THash::FromBytes(Seq(32, 200));
    EXPECT_EQ(THash::FromString(h.ToString()), h);
}

// An empty hash has the short form instead of 64 zeros. Any other has two digits per byte after
// the prefix: 2 + 2 * 32 = 66 characters, with leading zeros kept.
TEST(THash, HexText) {
    EXPECT_EQ(THash{}.ToHexStr(), "0x0");
    THash h;
    h.data[0] = 0x0A;
    const std::string hex = h.ToHexStr();
    EXPECT_EQ(hex.size(), 66u);
    EXPECT_EQ(hex.substr(0, 4), "0x0a");
}

// Joined with bytes, a hash contributes its 32 raw bytes; joined with a string, it contributes its
// ToString text.
TEST(THash, ConcatenationKeepsOperandOrder) {
    const THash h = THash::FromBytes(Seq(32));
    const TBytes tail = {0xEE, 0xFF};
    TBytes expectAfter = Seq(32);
    expectAfter.insert(expectAfter.end(), tail.begin(), tail.end());
    TBytes expectBefore = tail;
    expectBefore.insert(expectBefore.end(), h.data.begin(), h.data.end());
    EXPECT_EQ(h + tail, expectAfter);
    EXPECT_EQ(tail + h, expectBefore);
    EXPECT_EQ("a:" + h, "a:" + h.ToString());
    EXPECT_EQ(h + ":b", h.ToString() + ":b");
}

TEST(TSignedHash, EmptyOrBadTextIsEmpty) {
    // The second text holds the four characters that Base58 leaves out. The third starts with
    // valid ones, which shows that a bad character discards the whole text and not just the rest.
    for (const char* text : {"", "0OIl", "abc!"}) {
        const TSignedHash s = TSignedHash::FromString(text);
        EXPECT_TRUE(s.IsEmpty()) << text;
        EXPECT_EQ(s, TSignedHash::Empty());
    }
}

// Keys follow the cut-or-pad rule where THash::FromBytes would refuse: 500 bytes shrink to 424 for
// a private key, and 10 grow to 96 for a public one.
TEST(KeyRecords, CutOrPadBytes) {
    EXPECT_EQ(TPrivateKey::FromBytes(Seq(500)).ToBytes(), Seq(424));
    TBytes pub = Seq(10);
    const TPublicKey p = TPublicKey::FromBytes(pub);
    pub.resize(96, 0);
    EXPECT_EQ(p.ToBytes(), pub);
    EXPECT_FALSE(p.IsEmpty());
    TPublicKey q = p;
    q.Clear();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_NE(p, q);
}

TEST(TextRecords, PaddingIsPartOfTheText) {
    const TSymbol cut = TSymbol::FromString("ABCDEFG");
    EXPECT_EQ(cut.ToString(), "ABCDE");
    const TSymbol ab = TSymbol::FromString("AB");
    // The length is passed because a string built from the bare literal would stop at the first
    // zero byte.
    EXPECT_EQ(ab.ToString(), std::string("AB\0\0\0", 5));
    EXPECT_EQ(TrimText(ab.ToString()), "AB");
    const TName abc = TName::FromString("abc");
    EXPECT_EQ(abc.ToString().size(), 32u);
    // The record's text is all 32 bytes, so the three-letter literal is unequal; compare with
    // padded text, or trim first.
    EXPECT_FALSE(abc == "abc");
    EXPECT_TRUE(abc == abc.ToString());
    EXPECT_EQ("n=" + abc, "n=" + abc.ToString());
    EXPECT_EQ(abc + "!", abc.ToString() + "!");
}

TEST(TextRecords, UnicodeIsCutAsBytes) {
    // Five bytes of "жжж" (six bytes): the cut falls inside the third letter.
    const TSymbol s = TSymbol::FromString("жжж");
    // Each letter takes two bytes, so five bytes hold two letters and the first byte of the third;
    // the result is no longer valid UTF-8.
    EXPECT_EQ(s.ToString(), std::string("жж\xd0", 5));
}

// The rows fit these rules: every "0x" is dropped wherever it stands, and the byte count is half
// the digit count with halves rounded to even, so 1, 3, 5 and 7 digits give 0, 2, 2 and 4 bytes.
// Decoding stops at the first bad or incomplete pair and leaves the remaining bytes zero, which is
// why the 34 after "zz" is lost.
TEST(Helpers, HexToBytes) {
    struct Case {
        std::string text;
        TBytes bytes;
    };
    const Case cases[] = {
        {"0x0", {}},
        {"0xabc", {0xAB, 0x00}},
        {"0x12zz34", {0x12, 0x00, 0x00}},
        {"0xABCD", {0xAB, 0xCD}},
        {"abc", {0xAB, 0x00}},
        {"1", {}},
        {"12345", {0x12, 0x34}},
        {"1234567", {0x12, 0x34, 0x56, 0x00}},
        {"0x000x01", {0x00, 0x01}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex0xToBytes(c.text), c.bytes) << c.text;
}

// The 0x form turns empty and all-zero input alike into "0x0", so the length can't be recovered
// from it. The plain form keeps two digits per byte.
TEST(Helpers, BytesToHex) {
    EXPECT_EQ(BytesToHex0x(TBytes{0x00, 0x01}), "0x0001");
    EXPECT_EQ(BytesToHex0x(TBytes{}), "0x0");
    EXPECT_EQ(BytesToHex0x(TBytes{0, 0}), "0x0");
    EXPECT_EQ(BytesToHex0x(TBytes{0xAB, 0x0F}), "0xab0f");
    EXPECT_EQ(BytesToHex(TBytes{0, 0}), "0000");
    EXPECT_EQ(BytesToHex(TBytes{}), "");
}

// At most eight decimals are printed, halves round up and trailing zeros go. In the last row
// 0.999999999999 carries over into the whole part and gives 1.
TEST(Helpers, FormatAmount) {
    struct Case {
        uint64_t units;
        unsigned decimals;
        std::string text;
    };
    const Case cases[] = {
        {2, 0, "2"},
        {200000000, 8, "2"},
        {150000000, 8, "1.5"},
        {1, 8, "0.00000001"},
        {1, 9, "0"},           // 0.000000001 rounds away
        {5, 9, "0.00000001"},  // half rounds up
        {0, 8, "0"},
        {18446744073709551615ull, 0, "18446744073709551615"},
        {18446744073709551615ull, 8, "184467440737.09551615"},
        {9007199254740993ull, 0, "9007199254740993"},  // 2^53 + 1, lost by a double
        {999999999999, 12, "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatAmount(c.units, c.decimals), c.text) << c.units << "/" << c.decimals;
}

// JoinStrings puts the separator before every item, the first included, and SplitWords keeps empty
// words; a joined text therefore splits back with an extra empty word in front.
TEST(Helpers, JoinAndSplit) {
    const std::string joined = JoinStrings({"a", "b"}, " ");
    EXPECT_EQ(joined, " a b");
    EXPECT_EQ(SplitWords(joined), (TStrings{"", "a", "b"}));
    EXPECT_TRUE(SplitWords("").empty());
    EXPECT_EQ(SplitWords("x  y "), (TStrings{"x", "", "y", ""}));
    EXPECT_EQ(JoinStrings({}, ","), "");
}

// Integers are stored lowest byte first. Reading takes the first eight bytes and ignores the 99
// after them, while input that is too short gives 0, which looks the same as a stored zero.
TEST(Helpers, IntegerBytesAndText) {
    EXPECT_EQ(Int64ToBytes(0x0102030405060708), (TBytes{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Int64FromBytes(TBytes{8, 7, 6, 5, 4, 3, 2, 1, 99}), 0x0102030405060708);
    EXPECT_EQ(Int64FromBytes(TBytes{1, 2}), 0);
    EXPECT_EQ(Int32ToBytes(-2), (TBytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(UInt64Text(18446744073709551615ull), "18446744073709551615");
    EXPECT_EQ(TNETName(TNET::LABNET), "LABNET");
    EXPECT_EQ(TNodeStateName(TNodeState::FullNode), "FullNode");
}

TEST(Helpers, TrimDropsControlAndBlanks) {
    // Ten characters, zero bytes included; the explicit length keeps those after the first zero.
    // The blank inside the text survives.
    EXPECT_EQ(TrimText(std::string(" \t\0ab c\r\n\0", 10)), "ab c");
    EXPECT_EQ(TrimText("   "), "");
}

}  // namespace
