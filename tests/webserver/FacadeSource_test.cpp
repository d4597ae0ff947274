// The data source over the real chain facade of a small chain.
#include <gtest/gtest.h>

#include "facade/FacadeFixture.h"
#include "support/FileSizeLimit.h"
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

namespace {

// The facade's answers with the history index turned off: every history
// answer is taken from the whole history, as it was before the index.
class TScanQueries : public TFacadeQueries {
public:
    using TFacadeQueries::TFacadeQueries;
    std::optional<TAccountHistoryPage> TryGetAccountHistoryPage(const TAccountHistoryQuery&) override {
        return std::nullopt;
    }
    std::optional<std::vector<TAccountTokenTotal>> TryGetAccountTokenTotals(uint64_t, const THash&, int64_t,
                                                                           int64_t) override {
        return std::nullopt;
    }
    std::optional<std::vector<TTransHistoryItem>> TryGetTokenTransactionsPage(const TSymbol&, int64_t,
                                                                              int64_t) override {
        return std::nullopt;
    }
};

struct HistoryPagesTest : FacadeFixture {
    uint64_t coin = 0, gold = 0, lower = 0;
    std::vector<uint64_t> acc;  // acc[i]: the account of AddressOf(i + 1)
    std::unique_ptr<TFacadeQueries> queries;
    std::unique_ptr<TScanQueries> scanQueries;
    std::unique_ptr<TBlockChainSource> source, scan;

    void SetUp() override {
        for (int i = 1; i <= 5; ++i) acc.push_back(Account(AddressOf(i), static_cast<uint8_t>(i)));
        coin = Token("TVRC", 8);
        gold = Token("GOLD", 2);
        lower = Token("gold", 0);  // the same symbol to a caseless eye
        queries = std::make_unique<TFacadeQueries>(facade());
        scanQueries = std::make_unique<TScanQueries>(facade());
        source = std::make_unique<TBlockChainSource>(*queries, nullptr);
        scan = std::make_unique<TBlockChainSource>(*scanQueries, nullptr);
    }
    void TearDown() override {
        source.reset();
        scan.reset();
    }
    static std::string J(const TJsonAnswer& a) { return PrintAnswer(a); }
    std::string Addr(size_t i) const { return AddressOf(static_cast<int>(i + 1)).ToString(); }

    // Account 1 (acc[0]) has no transfers; account 2 one; account 3 many in
    // three tokens, sent, received and to itself, one with a block time
    // before its predecessor's and one in the future; account 0 issues.
    void History() {
        Transfer(0, acc[1], coin, 150000000);
        for (int i = 0; i < 9; ++i) Transfer(0, acc[2], coin, 100000000 + i);
        Transfer(acc[2], acc[3], coin, 5);
        Transfer(0, acc[2], gold, 1050);
        Transfer(acc[2], acc[2], gold, 7);
        Transfer(acc[2], acc[4], gold, 3);
        Transfer(acc[3], acc[2], lower, 2);
        clock.Advance(-3600000);  // an hour back: a block time out of order
        Transfer(acc[4], acc[2], coin, 11);
        clock.Advance(7200000);
        for (int i = 0; i < 6; ++i) Transfer(acc[2], acc[3], coin, 1000 + i);
        clock.Advance(86400000);  // a block time the history leaves out
        Transfer(0, acc[2], coin, 42);
        clock.Advance(-86400000);
    }

    // Every history answer of the data source agrees with the full scan.
    void ExpectSameAnswers() {
        const std::vector<TStrings> tokenLists = {
            {"ALL"}, {"TVRC"}, {"tvrc", "TVRC"}, {"GOLD", "TVRC"}, {"gold"}, {"NONE"}, {}};
        const std::vector<std::pair<int32_t, int32_t>> pages = {{1, 3}, {2, 3}, {6, 3}, {7, 3}, {99, 3},
                                                                {0, 3}, {1, 0}, {1, 100}, {-1, 5}};
        const std::vector<std::pair<std::string, std::string>> dates = {
            {"", ""}, {"14.11.2023_22:20:00", ""}, {"", "14.11.2023_22:40:00"},
            {"14.11.2023_22:20:00", "14.11.2023_22:30:00"}, {"14.11.2023_23:00:00", "14.11.2023_22:00:00"}};
        for (size_t i = 0; i < acc.size() + 1; ++i) {
            const std::string a = i < acc.size() ? Addr(i) : AddressOf(77).ToString();  // and an unknown one
            for (const TStrings& tokens : tokenLists) {
                EXPECT_EQ(J(source->GetAccData(a, tokens)), J(scan->GetAccData(a, tokens))) << i;
                for (const std::string tab : {"transactions", "tokens", "other"})
                    for (const TTransType type : {TTransType::All, TTransType::Incoming, TTransType::Outgoing})
                        for (const auto& [page, count] : pages)
                            for (const auto& [from, to] : dates)
                                EXPECT_EQ(J(source->GetAccDataDetails(tab, a, tokens, page, count, type, from, to)),
                                          J(scan->GetAccDataDetails(tab, a, tokens, page, count, type, from, to)))
                                    << i << " " << tab << " " << static_cast<int>(type) << " page " << page << "/"
                                    << count << " " << from << "-" << to;
            }
            EXPECT_EQ(J(source->GetTokenListData(a)), J(scan->GetTokenListData(a))) << i;
        }
        for (const std::string symbol : {"TVRC", "GOLD", "gold", "NONE"})
            for (const auto& [page, count] : pages)
                EXPECT_EQ(J(source->GetTokenTransactions("transactions", symbol, page, count)),
                          J(scan->GetTokenTransactions("transactions", symbol, page, count)))
                    << symbol << " page " << page << "/" << count;
    }
};

}  // namespace

TEST_F(HistoryPagesTest, IndexAnswersAsTheFullScan) {
    ExpectSameAnswers();  // no transfers at all
    History();
    // The index answers for these accounts, instead of the scan.
    TAccountHistoryQuery q;
    q.AccID = acc[2];
    q.Address = AddressOf(3);
    q.Weight = [](const TSymbol&) { return uint64_t{1}; };
    q.EverTo = q.To = INT64_MAX;
    ASSERT_TRUE(queries->TryGetAccountHistoryPage(q));
    EXPECT_EQ(queries->TryGetAccountHistoryPage(q)->Count, 22u);
    ASSERT_TRUE(queries->TryGetAccountTokenTotals(acc[3], AddressOf(4), 0, INT64_MAX));
    ExpectSameAnswers();
    // The page lists the newest selected transfers first.
    const TJsonAnswer page = source->GetAccDataDetails("transactions", Addr(2), {"TVRC"}, 1, 2, TTransType::Outgoing, "", "");
    EXPECT_EQ(page["trans_count"], 7);
    ASSERT_EQ(page["list"].size(), 2u);
    EXPECT_EQ(page["list"][0]["sent"], "0.00001005");
    EXPECT_EQ(page["list"][1]["sent"], "0.00001004");
}

TEST_F(HistoryPagesTest, CountAndDatesRollBackWithAFailedFlush) {
    History();
    const TJsonAnswer first = source->GetAccDataDetails("transactions", Addr(2), {"ALL"}, 1, 5, TTransType::All, "", "");
    const std::string before = J(first);
    // Transfers written but lost with the flush: the index takes them in,
    // then starts again from the shorter chain.
    for (uint64_t amount : {1, 2, 3}) {
        TTransferTrxV0 t;
        t.TransferInfo.DirectFrom = acc[4];
        t.TransferInfo.DirectTo = acc[2];
        t.TransferInfo.Amount = amount;
        t.TransferInfo.TokenID = gold;
        TTransferBlockV0 b(t, THash{});
        b.HashBlock(1, link.TransfersChain->GetLastBlockHash(), link.TransfersChain->GetLastBlockID());
        ASSERT_TRUE(link.TransfersChain->WriteApprovedBlock(b));
        clock.Advance(60000);
    }
    const TJsonAnswer grown = source->GetAccDataDetails("transactions", Addr(2), {"ALL"}, 1, 5, TTransType::All, "", "");
    // "ALL" asks for GOLD twice (GOLD and gold), so each is listed twice.
    EXPECT_EQ(grown["trans_count"].get<int64_t>(), first["trans_count"].get<int64_t>() + 6);
    EXPECT_NE(grown["earlier_trans_unix_date"], first["earlier_trans_unix_date"]);
    {
        FileSizeLimit full(FileSize(ChainFile(ChainNames::Transfers)));
        EXPECT_FALSE(link.TransfersChain->Flush());
    }
    EXPECT_EQ(J(source->GetAccDataDetails("transactions", Addr(2), {"ALL"}, 1, 5, TTransType::All, "", "")), before);
    ExpectSameAnswers();
}
