// The data source over the real chain facade of a small chain.
#include <gtest/gtest.h>

#include "facade/FacadeFixture.h"
#include "webserver/FacadeQueries.h"
#include "webserver/JsonAnswer.h"
#include "webserver/SourceData.h"

namespace {

// SetUp fills the chain before it creates the source, so every test starts with two accounts, two
// tokens, a service and one holder of the mining right. The source is built over *queries, which
// therefore has to outlive it.
struct FacadeSourceTest : FacadeFixture {
    uint64_t a1 = 0, a2 = 0, coin = 0, gold = 0;
    std::unique_ptr<TFacadeQueries> queries;
    std::unique_ptr<TBlockChainSource> source;

    void SetUp() override {
        a1 = Account(AddressOf(1), 1);
        a2 = Account(AddressOf(2), 2);
        coin = Token("TVRC", 8);
        gold = Token("GOLD", 2);
        // Amounts are raw units: 150000000 at 8 decimals is the 1.5 TVRC, and 1050 at 2 decimals
        // the 10.5 GOLD, that the balance queries must answer.
        Transfer(0, a1, coin, 150000000);
        Transfer(0, a2, gold, 1050);
        Service("weather", a1);
        MiningRight(a2);
        Main(1, 1);
        queries = std::make_unique<TFacadeQueries>(facade());
        source = std::make_unique<TBlockChainSource>(*queries, nullptr);
    }
    void TearDown() override {
        // The source goes before the queries it was built on; in the other order it would be left
        // with a dangling object.
        source.reset();
        queries.reset();
    }
    static std::string J(const TJsonAnswer& a) { return PrintAnswer(a); }
};

TEST_F(FacadeSourceTest, QueriesAnswerFromTheChains) {
    const std::string A1 = AddressOf(1).ToString(), A2 = AddressOf(2).ToString();
    EXPECT_EQ(J(source->GetWalletBalance(A1, "TVRC")), R"({"success":true,"wallet":")" + A1 + R"(","token":"TVRC","balance":"1.5"})");
    EXPECT_EQ(J(source->GetWalletBalance(A2, "GOLD")), R"({"success":true,"wallet":")" + A2 + R"(","token":"GOLD","balance":"10.5"})");
    // Number 9 never got an account, so the answer is an error and not a balance of zero.
    EXPECT_EQ(J(source->GetWalletBalance(AddressOf(9).ToString(), "TVRC")), R"({"success":false,"error":"address is not exists"})");
    EXPECT_EQ(J(source->CheckQM(A2)), R"({"qm_holder":true})");
    EXPECT_EQ(J(source->CheckQM(A1)), R"({"qm_holder":false})");
    const TJsonAnswer gold = source->GetTokenInfoData("GOLD");
    EXPECT_EQ(gold["success"], true);
    EXPECT_EQ(gold["decimals"], 2);
    EXPECT_EQ(gold["volume"], 10);  // 1000 raw units at 2 decimals, an integer
    EXPECT_EQ(gold["owners_count"], 1);
    // The compared 43 characters end right after "owner_id":, which leaves the id itself and the
    // rest of the object open.
    EXPECT_EQ(J(source->GetServiceInfo("weather")).substr(0, 43), R"({"result":true,"name":"weather","owner_id":)");

    // The general lists after a refresh.
    source->Cache().RefreshGlobalData();
    const TJsonAnswer accounts = source->GetGlobalData("accounts", 1, 10, "blocknum", true);
    ASSERT_GE(accounts["amount_list"].get<size_t>(), 2u);
    // With inverse false the page starts at the newest entry, so a page of one holds a2, which was
    // registered after a1.
    const TJsonAnswer newest = source->GetGlobalData("accounts", 1, 1, "blocknum", false);
    EXPECT_EQ(newest["list"][0]["address"], A2);
    EXPECT_EQ(source->GetGlobalData("mining", 1, 10, "address", false)["list"][0]["address"], A2);
}

}  // namespace
