// The chain dump: the texts of every listed block of one chain.
#include <gtest/gtest.h>

#include "FacadeFixture.h"
#include "chain/ChainNames.h"

namespace {

using TPairs = std::vector<std::pair<std::string, std::string>>;

// Built from a count because a literal turned into a std::string would end at its first zero byte.
std::string Zeros(size_t n) { return std::string(n, '\0'); }

struct ChainDumpTest : FacadeFixture {
    // Gives the first pair with AKey. A missing key fails the test but returns an empty text, as a
    // fatal assertion cannot be used in a function that returns a value.
    std::string Value(const TPairs& APairs, const std::string& AKey) {
        for (const auto& [k, v] : APairs)
            if (k == AKey) return v;
        ADD_FAILURE() << "no key " << AKey;
        return {};
    }
};

}  // namespace

TEST_F(ChainDumpTest, AChainOfItsGenesisBlockGivesOneEntryOfZeros) {
    const auto dump = facade().GetDataFromChain(static_cast<int32_t>(TTypesChain::Mining));
    ASSERT_EQ(dump.size(), 1u);
    THash genesisHash;
    genesisHash.data.fill(1);  // the ordinal of TESTNET
    // Comparing the whole list fixes the order of the pairs as well as their values. The genesis
    // time is written year first, unlike the day-first times of the blocks written later.
    const TPairs expected = {
        {"ID", "0"},
        {"TypeBlock", "8"},
        {"VersionData", "0"},
        {"CurrentHash", genesisHash.ToString()},
        {"UnixTime", "1970.01.01 00:00:00"},
        {"WitnessID", "0"},
        {"Sign", TSignedHash{}.ToString()},
        {"OwnerSign", TSignedHash{}.ToString()},
        {"OwnerID", "0"},
    };
    EXPECT_EQ(dump[0], expected);
}

TEST_F(ChainDumpTest, TransfersOfBothVersionsAreListedWithTheirTokensDecimals) {
    const uint64_t token = Token("CENT", 2);
    // The token was written at 22:13:20 and the clock then moved on a minute, hence 22:14:20
    // below. With 2 decimals, 150 becomes 1.5 without its trailing zero, and 7 becomes 0.07.
    Transfer(1, 2, token, 150, 1);
    Transfer(2, 1, token, 7, 0);
    const auto dump = facade().GetDataFromChain(static_cast<int32_t>(TTypesChain::Transfers));
    // The genesis block is entry 0, so an entry's index equals its block number here.
    ASSERT_EQ(dump.size(), 3u);
    const TPairs& v1 = dump[1];
    ASSERT_EQ(v1.size(), 13u);
    EXPECT_EQ(v1[0], (std::pair<std::string, std::string>{"ID", "1"}));
    EXPECT_EQ(Value(v1, "VersionData"), "1");
    EXPECT_EQ(Value(v1, "UnixTime"), "14.11.2023 22:14:20");
    EXPECT_EQ(Value(v1, "DateTimeUnix"), "14.11.2023 22:14:20");
    EXPECT_EQ(Value(v1, "DirectFrom"), "1");
    EXPECT_EQ(Value(v1, "DirectTo"), "2");
    EXPECT_EQ(Value(v1, "Amount"), "1.5");
    EXPECT_EQ(Value(v1, "TokenType"), std::to_string(token));
    EXPECT_EQ(Value(dump[2], "VersionData"), "0");
    EXPECT_EQ(Value(dump[2], "Amount"), "0.07");
}

TEST_F(ChainDumpTest, ATokenOfAnotherVersionIsNotListed) {
    Token("GOLD", 0);
    // Block 2 stored, then its version byte (offset 9 of the header) made 1.
    Token("SILV", 0);
    // The chains must be closed before the file is changed underneath them. Until Reopen, link
    // must not be used.
    core.reset();
    const std::string data = ChainFile(ChainNames::Tokens);
    TBytes bytes = ReadFileBytes(data);
    const size_t image = BlockSizeByType(TTypesChain::Tokens, 0);
    // Blocks lie one after another in images of equal size: genesis, GOLD, SILV. Block 2 therefore
    // starts at 2 * image, and the check guards the offset written to next.
    ASSERT_EQ(bytes.size(), 3 * image);
    bytes[2 * image + 9] = 1;
    WriteFileBytes(data, bytes);
    Reopen();
    const auto dump = facade().GetDataFromChain(static_cast<int32_t>(TTypesChain::Tokens));
    // Genesis and GOLD remain. The block with the changed version is left out without an error,
    // and the dump still succeeds.
    ASSERT_EQ(dump.size(), 2u);
    EXPECT_EQ(Value(dump[1], "ID"), "1");
}

TEST_F(ChainDumpTest, NamesAndSymbolsAreTheirBytesAsUtf8WithTheirPadding) {
    TTokensTrxV0 t;
    t.TokensInfo.Owner = 1;
    // 0xFF cannot occur in UTF-8, while 0xC3 0xA9 is a valid two-byte character, so one name
    // covers both the replaced and the kept case.
    t.TokensInfo.Name = TName::FromString("A\xFF\xC3\xA9");
    t.TokensInfo.Symbol = TSymbol::FromString("AB");
    t.TokensInfo.Decimals = 3;
    t.TokensInfo.Volume = 12345;
    t.TokensInfo.TokenType = TToken::Token;
    t.TokensInfo.UnixTime = 1700000000;
    TTokensBlockV0 b(t, THash{});
    Write(*link.TokensChain, b);
    const auto dump = facade().GetDataFromChain(static_cast<int32_t>(TTypesChain::Tokens));
    ASSERT_EQ(dump.size(), 2u);
    const TPairs& p = dump[1];
    ASSERT_EQ(p.size(), 15u);
    // The single bad byte becomes the three bytes of U+FFFD. Padding is counted on the stored
    // bytes: 4 used of 32 leave 28 zeros, and a symbol with 2 of 5 leaves 3.
    EXPECT_EQ(Value(p, "Name"), "A\xEF\xBF\xBD\xC3\xA9" + Zeros(28));
    EXPECT_EQ(Value(p, "Symbol"), "AB" + Zeros(3));
    // The volume is scaled by the token's own decimals: 12345 with 3 gives 12.345.
    EXPECT_EQ(Value(p, "Volume"), "12.345");
    EXPECT_EQ(Value(p, "TokenType"), "1");
    EXPECT_EQ(Value(p, "UnixTime"), "14.11.2023 22:13:20");
}

TEST_F(ChainDumpTest, ServiceResultBytesAreThreeDigitsEach) {
    const uint64_t service = Service("weather");
    // Values of one, two and three digits, to show that the short ones are filled with leading
    // zeros.
    for (uint8_t byte : {5, 42, 200}) ServiceResult(service, byte);
    const auto dump = facade().GetDataFromChain(static_cast<int32_t>(TTypesChain::ServiceResult));
    ASSERT_EQ(dump.size(), 4u);
    const char* digits[] = {"005", "042", "200"};
    for (size_t i = 0; i < 3; ++i) {
        std::string data;
        // The field holds 100 bytes, so the text is 300 characters with no separator; the fixed
        // width is what keeps it readable back into bytes.
        for (int k = 0; k < 100; ++k) data += digits[i];
        EXPECT_EQ(Value(dump[i + 1], "Data"), data);
        EXPECT_EQ(Value(dump[i + 1], "Service"), std::to_string(service));
        // The header's time again, as a number: one block a minute after the service's.
        EXPECT_EQ(Value(dump[i + 1], "UnixTime"), std::to_string(1700000060 + 60 * i));
    }
}

TEST_F(ChainDumpTest, KindsWithoutAChainGiveNothing) {
    // 7 and 9 lie between kinds that have a chain, the others outside the range 0 to 12. Each
    // gives an empty list rather than an error.
    for (int32_t kind : {7, 9, 13, -1, 255}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(facade().GetDataFromChain(kind).empty());
    }
    // Every kind with a chain lists at least its genesis block, with the
    // kind's number of pairs.
    const std::pair<int32_t, size_t> sizes[] = {{0, 11}, {1, 10}, {2, 15}, {3, 13},  {4, 307}, {5, 12},
                                                {6, 13}, {8, 9},  {10, 11}, {11, 11}, {12, 11}};
    for (const auto& [kind, pairs] : sizes) {
        SCOPED_TRACE(kind);
        const auto dump = facade().GetDataFromChain(kind);
        // Exactly one entry, since nothing has been written in this test.
        ASSERT_EQ(dump.size(), 1u);
        EXPECT_EQ(dump[0].size(), pairs);
        EXPECT_EQ(Value(dump[0], "TypeBlock"), std::to_string(kind));
    }
}
