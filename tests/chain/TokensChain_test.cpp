/*
 * Feeds token registrations to a TTokensChain and checks which are written, the ids they get and
 * what the lookups by symbol and by id return. Images are queued with SetBlock and decided by the
 * next ApproveBlocks, so a refusal shows as an empty result. The registration test works on one
 * chain from start to end, and its expected ids depend on the rows before.
 */
#include "chain/TokensChain.h"

#include <gtest/gtest.h>

#include "ChainFixture.h"

namespace {

// The version is put into the header after the block is built, so an image of version 1 still has
// the V0 layout and differs in its version.
TBytes TokenImage(const char* symbol, uint64_t decimals, const char* name = "Token", uint8_t version = 0) {
    TTokensTrxV0 t;
    t.TokensInfo.Owner = 3;
    t.TokensInfo.Name = TName::FromString(name);
    t.TokensInfo.Symbol = TSymbol::FromString(symbol);
    t.TokensInfo.Decimals = decimals;
    t.TokensInfo.Volume = 1000;
    t.TokensInfo.TokenType = TToken::Token;
    TTokensBlockV0 b(t, THash{});
    b.Header.VersionData = version;
    return b.GetData();
}

struct TokensChainTest : ChainFixture {
    std::unique_ptr<TTokensChain> chain = std::make_unique<TTokensChain>();
};

}  // namespace

TEST_F(TokensChainTest, Genesis) {
    ExpectTestnetGenesis(ReadFileBytes(ChainFile("TokensChain")), 256, 2);
    EXPECT_EQ(FileSize(FastFile("TokensChain")), 138u);
    EXPECT_EQ(chain->GetIDToken(TSymbol::FromString("ABC")), 0u);
    EXPECT_EQ(chain->GetTokenName(0), TSymbol{});
    EXPECT_EQ(chain->GetTokenDecimals(0), 0u);
}

TEST_F(TokensChainTest, Registrations) {
    struct Case {
        const char* what;
        TBytes image;
        uint64_t id;  // 0: refused
    } cases[] = {
        {"the first token", TokenImage("ABC", 8), 1},
        {"its symbol again, with another name", TokenImage("ABC", 2, "Other"), 0},
        {"a symbol that differs in letter case", TokenImage("abc", 2), 2},
        {"version 1", TokenImage("XYZ", 2, "Token", 1), 0},
        {"a new symbol", TokenImage("XYZ", 4), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chain->SetBlock(c.image);
        const auto result = chain->ApproveBlocks(TestWallet());
        // A refused image uses up no id: the accepted rows get 1, 2 and 3 although two refusals
        // lie between them.
        ASSERT_EQ(result.size(), c.id ? 1u : 0u);
        if (!c.id) continue;
        EXPECT_EQ(result[0].ID, c.id);
        TTokensBlockV0 b;
        ASSERT_TRUE(b.SetData(c.image));
        EXPECT_EQ(chain->GetIDToken(b.Trx.TokensInfo.Symbol), c.id);
        EXPECT_EQ(chain->GetTokenName(c.id), b.Trx.TokensInfo.Symbol);
        EXPECT_EQ(chain->GetTokenDecimals(c.id), b.Trx.TokensInfo.Decimals);
    }
    // Two records of one symbol in one call: the first is written.
    chain->SetBlock(TokenImage("QQ", 1));
    chain->SetBlock(TokenImage("QQ", 1));
    EXPECT_EQ(chain->ApproveBlocks(TestWallet()).size(), 1u);
    // The first QQ took id 4. An empty symbol at id 5 shows that the second left nothing behind.
    EXPECT_EQ(chain->GetTokenName(5), TSymbol{});
    EXPECT_EQ(chain->GetTokenDecimals(5), 0u);

    // The old chain is closed first. make_unique alone would build the new one while the old still
    // had the same files open.
    chain.reset();
    chain = std::make_unique<TTokensChain>();
    EXPECT_EQ(chain->GetIDToken(TSymbol::FromString("XYZ")), 3u);
    EXPECT_EQ(chain->GetIDToken(TSymbol::FromString("QQ")), 4u);
}
