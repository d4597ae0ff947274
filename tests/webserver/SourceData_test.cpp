/*
 * Checks the answers TBlockChainSource builds, with TFakeChain holding the accounts, balances and
 * transfers and TScriptedHandler supplying the answers to web commands. The tests start from the
 * fixture's accounts and two tokens, change the chain or the scripted answers, call the source
 * directly and compare the printed JSON. For actions that go through commands the handler's record
 * is compared too, written as number[arguments], so the order and the absence of a command are
 * tested. Answers and Calls last through a test, so a step must reset what it does not want to
 * inherit. WorkPath and Paths live outside the fixture and are set anew around each test.
 */
#include "webserver/SourceData.h"

#include <gtest/gtest.h>

#include <memory>

#include "AppCore/Paths.h"
#include "FakeChain.h"
#include "FakeHandler.h"
#include "support/TempFolder.h"
#include "wallet/WalletCore.h"
#include "webserver/JsonAnswer.h"
#include "webserver/RouteRules.h"
#include "webserver/Utf8Text.h"

namespace {

constexpr uint64_t kCoin = 100000000;  // one TVRC in raw units

// Members are destroyed in reverse order, so source, declared after chain and handler, goes before
// both even if TearDown did not run.
struct SourceFixture : ::testing::Test {
    TempFolder tmp;
    TFakeChain chain;
    std::shared_ptr<TScriptedHandler> handler = std::make_shared<TScriptedHandler>();
    std::unique_ptr<TBlockChainSource> source;
    uint64_t tvrc = 0, gold = 0;
    std::string A, B, C, Unregistered;

    void SetUp() override {
        WorkPath = tmp.path.string();
        Paths = PathsForNet(TNET::MAINNET);
        // Takes id 0, which makes A, B and C the ids 1, 2 and 3 used as keys of Balance, in
        // Holders and in AddTransfer.
        chain.AddAccount(0);
        A = chain.Accounts[chain.AddAccount(1)].ToString();
        B = chain.Accounts[chain.AddAccount(2)].ToString();
        C = chain.Accounts[chain.AddAccount(3)].ToString();
        Unregistered = FakeAddress(9).ToString();
        tvrc = chain.AddToken("TVRC", 8, 42000000 * kCoin);
        gold = chain.AddToken("GLDQ", 2, 4200000000);
        // Keys are account id and token id, amounts are raw units. The 1000 coins of account 0
        // matter to GetMiningData, which leaves them out of circulation.
        chain.Balance[{0, tvrc}] = 1000 * kCoin;
        chain.Balance[{1, tvrc}] = 15 * kCoin;  // 15 TVRC
        chain.Balance[{1, gold}] = 250;         // 2.5 GLDQ
        // No wallet store is given and StartThread is not called, so the tests that use this
        // source run without its refreshing thread.
        source = std::make_unique<TBlockChainSource>(chain, nullptr, TBufInfoThread::TTiming{}, handler);
    }
    void TearDown() override {
        source.reset();
        Paths.store(nullptr);
        WorkPath = "||";
    }
    static std::string J(const TJsonAnswer& a) { return PrintAnswer(a); }
};

TEST_F(SourceFixture, BalancesAccountsAndTokens) {
    EXPECT_EQ(J(source->GetWalletBalance(A, "GLDQ")), R"({"success":true,"wallet":")" + A + R"(","token":"GLDQ","balance":"2.5"})");
    EXPECT_EQ(J(source->GetWalletBalance(A, "NONE")), R"({"success":false,"error":"token is not exists"})");
    EXPECT_EQ(J(source->GetWalletBalance(A, "GLDQQQ")), R"({"success":false,"error":"token is not exists"})");
    EXPECT_EQ(J(source->GetWalletBalance(Unregistered, "TVRC")), R"({"success":false,"error":"address is not exists"})");

    // These four calls refuse an unregistered address with the same text, but CheckQM answers an
    // empty object, and it is left to the route to turn that into a refusal.
    for (const TJsonAnswer& a : {source->GetAccBalances(Unregistered), source->GetAccData(Unregistered, {"ALL"}),
                                 source->GetAccDataDetails("transactions", Unregistered, {"ALL"}, 1, 10, TTransType::All, "", ""),
                                 source->GetTokenListData(Unregistered)})
        EXPECT_EQ(J(a), R"({"success":false,"error":"wallet is not exists"})");
    EXPECT_EQ(J(source->CheckQM(Unregistered)), "{}");
    chain.Holders = {2};
    EXPECT_EQ(J(source->CheckQM(B)), R"({"qm_holder":true})");
    EXPECT_EQ(J(source->CheckQM(A)), R"({"qm_holder":false})");

    // Integral volumes print as integers.
    EXPECT_EQ(J(source->GetTokenInfoData("GLDQ")),
              R"({"success":true,"owner_id":0,"name":"GLDQ name","symbol":"GLDQ","decimals":2,"volume":42000000,"unix_time":1600000001,"trans_count":0,"owners_count":1})");
    EXPECT_EQ(J(source->GetTokenInfoData("GLDQQQ")), R"({"success":false,"error":"token is not exists"})");

    // The balance rows come from web command 3 with the account id.
    handler->Answers[3] = TStrings{"TVRC ", "15", "8", "GLDQ", "2.5", "2", "QM", "0", "0"};
    // The answer is a flat list read in threes: symbol, value and a third field that is not put
    // out. Nine strings give three rows, and the blank after TVRC is cut off.
    EXPECT_EQ(J(source->GetAccBalances(A)),
              R"({"success":true,"balances":[{"symbol":"TVRC","value":"15"},{"symbol":"GLDQ","value":"2.5"},{"symbol":"QM","value":"0"}]})");
    EXPECT_EQ(handler->Calls.back(), "3[1]");
    handler->Answers.erase(3);
    EXPECT_EQ(J(source->GetAccBalances(A)), R"({"success":true})");  // no answer: no balances
}

TEST_F(SourceFixture, AccountDataAndDetailsPageBothWays) {
    // Even i sends from B to A and odd i from A to B, with amount i + 1 at time 1000 + i. A thus
    // receives 1+3+...+15 = 64 in 8 transfers and sends 2+4+...+14 = 56 in 7. Balances are not
    // touched: A's answer still says 15.
    for (int i = 0; i < 15; ++i) chain.AddTransfer(i % 2 ? 1 : 2, i % 2 ? 2 : 1, "TVRC", std::to_string(i + 1), 1000 + i);
    chain.AddTransfer(1, 3, "GLDQ", "0.5", 2000);

    // Two tokens in the history: counts only.
    EXPECT_EQ(J(source->GetAccData(A, {"ALL"})),
              R"({"success":true,"address":")" + A + R"(","id":1,"trans_count":16,"tokens_count":2})");
    // One token: its sums from the history (sent by A: the odd ones 2+4+...+14).
    EXPECT_EQ(J(source->GetAccData(A, {"TVRC"})),
              R"({"success":true,"address":")" + A + R"(","id":1,"trans_count":15,"tokens_count":2,"symbol":"TVRC","received":"64","sent":"56","balance":"15"})");

    const TJsonAnswer page2 = source->GetAccDataDetails("transactions", A, {"TVRC"}, 2, 10, TTransType::All, "", "");
    std::vector<int64_t> times;
    for (const auto& item : page2["list"]) times.push_back(item["unix_time"].get<int64_t>());
    EXPECT_EQ(times, (std::vector<int64_t>{1004, 1003, 1002, 1001, 1000}));
    // The count and both dates cover the whole filtered list, not the page.
    // earlier_trans_unix_date carries the newest time and latest_trans_unix_date the oldest.
    EXPECT_EQ(page2["trans_count"], 15);
    EXPECT_EQ(page2["earlier_trans_unix_date"], 1014);
    EXPECT_EQ(page2["latest_trans_unix_date"], 1000);
    EXPECT_EQ(J(page2["list"][0]), R"({"unix_time":1004,"block_number":5,"from":")" + B + R"(","to":")" + A + R"(","hash":")" +
                                       FakeAddress(104).ToString() + R"(","token":"TVRC","sent":"5","received":"5","fee":0})");

    const TJsonAnswer incoming = source->GetAccDataDetails("transactions", A, {"TVRC"}, 1, 100, TTransType::Incoming, "", "");
    EXPECT_EQ(incoming["trans_count"], 8);
    // The page starts at (2147483647 - 1) * 2 = 4294967292, more than a signed 32-bit number
    // holds, so the offset has to be worked out in a wider type. A page past the end is empty but
    // keeps the total.
    const TJsonAnswer huge = source->GetAccDataDetails("transactions", A, {"TVRC"}, 2147483647, 2, TTransType::All, "", "");
    EXPECT_EQ(huge["list"].size(), 0u);
    EXPECT_EQ(huge["trans_count"], 15);

    // One row per page puts GLDQ here and TVRC on page 2. sent, received and trans_count do not
    // follow from the transfers above, where A sent 0.5 GLDQ once, so they are the fake chain's
    // own figures.
    EXPECT_EQ(J(source->GetAccDataDetails("tokens", A, {"ALL"}, 1, 1, TTransType::All, "", "")),
              R"({"success":true,"tokens_count":2,"list":[{"token":"GLDQ","balance":"2.5","sent":"1.5","received":"0.25","trans_count":7}]})");
    EXPECT_EQ(source->GetAccDataDetails("tokens", A, {"ALL"}, 2, 1, TTransType::All, "", "")["list"][0]["token"], "TVRC");

    // No transfers at all: no date keys.
    EXPECT_EQ(J(source->GetAccDataDetails("transactions", chain.Accounts[0].ToString(), {"ALL"}, 1, 10, TTransType::All, "", "")),
              R"({"success":true,"trans_count":0,"list":[]})");

    // There is an entry for each letter, at its place counted from A = 0: G is 6 and T is 19.
    // Letters with no token keep an empty list.
    const TJsonAnswer letters = source->GetTokenListData(A);
    EXPECT_EQ(letters["tokens"].size(), 26u);
    EXPECT_EQ(J(letters["tokens"][6]), R"({"G":[{"symbol":"GLDQ","name":"GLDQ name"}]})");
    EXPECT_EQ(J(letters["tokens"][19]), R"({"T":[{"symbol":"TVRC","name":"TVRC name"}]})");
    EXPECT_EQ(J(letters["tokens"][0]), R"({"A":[]})");
}

TEST_F(SourceFixture, TransfersServicesMiningAndStatistics) {
    chain.AddTransfer(1, 2, "TVRC", "1.5", 1600000000);
    const std::string hash = chain.Transfers[0].Hash.ToString();
    EXPECT_EQ(J(source->GetTransData(hash)), R"({"success":true,"hash":")" + hash + R"(","block_number":1,"unix_time":1600000000,"from":")" +
                                                 A + R"(","to":")" + B + R"(","token":"TVRC","sent":"1.5","received":"1.5","fee":0})");
    EXPECT_EQ(J(source->GetTransData(Unregistered)), R"({"success":false,"error":"transaction is not exists"})");
    // An unknown signature is not an error: success stays true and status tells. In the confirmed
    // answer unix_time is a text, while GetTransData gives a number.
    EXPECT_EQ(J(source->CheckTransaction("nothing")), R"({"success":true,"status":"not confirmed or does not exist"})");
    EXPECT_EQ(J(source->CheckTransaction("SIG")), R"({"success":true,"status":"confirmed","owner_sign":"SIG","unix_time":"1600000000","from":")" +
                                                      A + R"(","to":")" + B + R"(","amount":"1.5","token":"TVRC","hash":"HASH"})");
    EXPECT_EQ(J(source->GetTokenTransactions("owners", "GLDQ", 1, 10)),
              R"({"success":true,"list":[{"id":1,"address":")" + A + R"(","reg_unix_date":1500000001,"balance":"2.5"}]})");
    EXPECT_EQ(source->GetTokenTransactions("transactions", "TVRC", 1, 10)["list"].size(), 1u);
    EXPECT_EQ(J(source->GetTokenTransactions("other", "TVRC", 1, 10)), R"({"success":true})");

    chain.Holders = {1, 2};
    chain.LastMined = 1000;
    // 605800 is the last mined time 1000 plus 604800 seconds, seven days. The circulation is
    // 42000000 less the 1000 coins of account 0; A's 15 coins count as circulating.
    EXPECT_EQ(J(source->GetMiningData()), R"({"success":true,"next_mining_date":605800,"QM_count":2,"TVRC_in_circulation":41999000})");

    TServiceInfoV0 info;
    info.Owner = 1;
    info.Name = TName::FromString("weather");
    info.UnixTime = 77;
    chain.Services = {{"weather", info}};
    TServiceResultV0 r;
    r.ServiceResultInfo.ID = 1;
    r.ServiceResultInfo.UnixTime = 78;
    std::memcpy(r.ServiceResultInfo.Data.data(), " rain ", 6);
    chain.Results = {r};
    EXPECT_EQ(J(source->GetServiceInfo("weather")), R"({"result":true,"name":"weather","owner_id":1,"unix_time":77})");
    EXPECT_EQ(J(source->GetServiceData("weather")), R"({"success":true,"data_array":[{"id":1,"unix_time":78,"data":"rain"}]})");
    // Shared tail of both refusals, which open with different keys: GetServiceInfo says result and
    // GetServiceData says success.
    const std::string none = R"("error":"the service with the specified name does not exist"})";
    EXPECT_EQ(J(source->GetServiceInfo("snow")), R"({"result":false,)" + none);
    EXPECT_EQ(J(source->GetServiceData(std::string(33, 'w'))), R"({"success":false,)" + none);

    // TZ=UTC: 0 to 100 seconds in steps of 50.
    EXPECT_EQ(J(source->GetStatisticsData("validators", "01.01.1970_00:00:00", "01.01.1970_00:01:40", 50)),
              R"({"success":true,"list":[{"unix_time":1,"count":1},{"unix_time":51,"count":1},{"unix_time":101,"count":1}]})");
    EXPECT_EQ(J(source->GetStatisticsData("blocks", "", "", 86400)), R"({"success":true,"list":[]})");
    // Both ends of a span are counted, as 0, 50 and 100 gave three entries above. Eight entries at
    // a step of a day therefore mean seven days when no dates are given.
    EXPECT_EQ(source->GetStatisticsData("validators", "", "", 86400)["list"].size(), 8u);
    // Never more than the bucket limit, whoever asks.
    EXPECT_EQ(source->GetStatisticsData("validators", "01.01.2000_00:00:00", "01.01.2020_00:00:00", 1)["list"].size(),
              static_cast<size_t>(kMaxStatisticsBuckets));
    // A step of 0 gives an empty list and not a division by zero.
    EXPECT_EQ(J(source->GetStatisticsData("validators", "", "", 0)), R"({"success":true,"list":[]})");
}

TEST_F(SourceFixture, TransferActionsOverTheWebSet) {
    // Kept to show at the end that opening A for a web transfer leaves WalletID as it was.
    const uint64_t nodeWallet = WalletID;
    // open is the answer to command 1 and send the answer to command 4; nullopt leaves the command
    // unanswered. calls tells how far the action got.
    struct Case {
        const char* what;
        std::optional<TStrings> open, send;
        std::string to, token, amount, answer;
        TStrings calls;
    };
    const TStrings ok = {"OK"};
    // The wallet is opened first, and command 4 is sent only once the receiver, the token and the
    // amount have passed. With both the receiver and the token unknown the receiver is named. The
    // limit is the whole balance: 15 passes, 15.00000001 does not. Command 4 gets the amount with
    // a comma, so 2.5 goes out as 2,5.
    const std::vector<Case> cases = {
        {"wrong password", TStrings{"BAD"}, std::nullopt, B, "TVRC", "1", R"({"success":false,"item":"password","error":"bad address or password"})",
         {"1[" + A + "|secret]"}},
        {"open unanswered", std::nullopt, std::nullopt, B, "TVRC", "1", R"({"success":false,"item":"password","error":"bad address or password"})",
         {"1[" + A + "|secret]"}},
        {"receiver first", ok, std::nullopt, Unregistered, "NONE", "1", R"({"success":false,"item":"to","error":"address is not exists"})",
         {"1[" + A + "|secret]"}},
        {"token", ok, std::nullopt, B, "NONE", "1", R"({"success":false,"item":"token","error":"token is not exists"})", {"1[" + A + "|secret]"}},
        {"token of more than five bytes", ok, std::nullopt, B, "TVRCXX", "1",
         R"({"success":false,"item":"token","error":"token is not exists"})", {"1[" + A + "|secret]"}},
        {"to itself", ok, std::nullopt, A, "TVRC", "1", R"({"success":false,"item":"to","error":"unable to send to current wallet"})",
         {"1[" + A + "|secret]"}},
        {"one unit more", ok, std::nullopt, B, "TVRC", "15.00000001", R"({"success":false,"item":"amount","error":"not enough funds"})",
         {"1[" + A + "|secret]"}},
        {"whole balance", ok, TStrings{"OK", "SIGN"}, B, "TVRC", "15", R"({"success":true,"owner_sign":"SIGN"})",
         {"1[" + A + "|secret]", "4[TVRC|" + B + "|15]"}},
        {"separator", ok, TStrings{"OK", "SIGN"}, B, "GLDQ", "2.5", R"({"success":true,"owner_sign":"SIGN"})",
         {"1[" + A + "|secret]", "4[GLDQ|" + B + "|2,5]"}},
        {"refused", ok, TStrings{"BAD", "no connection"}, B, "TVRC", "1", R"({"success":false,"error":"no connection"})",
         {"1[" + A + "|secret]", "4[TVRC|" + B + "|1]"}},
        {"unanswered", ok, std::nullopt, B, "TVRC", "1",
         R"({"success":false,"error":"Sorry, your transaction was not completed, please try again later"})",
         {"1[" + A + "|secret]", "4[TVRC|" + B + "|1]"}},
    };
    for (const auto& c : cases) {
        // Replaces the whole map, so no answer is left over from the case before.
        handler->Answers = {{1, c.open}, {4, c.send}};
        handler->Calls.clear();
        EXPECT_EQ(J(source->GenNewTransaction(A, "secret", c.to, c.token, c.amount, 0)), c.answer) << c.what;
        EXPECT_EQ(handler->Calls, c.calls) << c.what;
    }
    EXPECT_EQ(WalletID, nodeWallet);
}

TEST_F(SourceFixture, TokenAndMiningRightActions) {
    const TStrings ok = {"OK"};
    handler->Answers = {{1, ok}, {11, ok}};
    EXPECT_EQ(J(source->GenNewToken(A, "secret", "Coin", "ABQ", 1000, 2)),
              R"({"success":true,"name":"Coin","symbol":"ABQ","emission":1000,"capacity":2})");
    // The arguments go out as symbol, name, capacity, emission, another order than in the call.
    EXPECT_EQ(handler->Calls.back(), "11[ABQ|Coin|2|1000]");
    EXPECT_EQ(J(source->GenNewToken(A, "secret", "Coin", "GLDQ", 1000, 2)),
              R"({"item":"symbol","success":false,"error":"this token already exists"})");
    EXPECT_EQ(J(source->GenNewToken(C, "secret", "Coin", "ABQ", 1000, 2)),
              R"({"item":"balance","success":false,"error":"not enough TVRC"})");
    handler->Answers[11] = TStrings{"BAD", "Token exists"};
    EXPECT_EQ(J(source->GenNewToken(A, "secret", "Coin", "ABQ", 1000, 2)), R"({"success":false,"error":"Token exists"})");
    handler->Answers.erase(11);  // unanswered: never the earlier call's answer
    EXPECT_EQ(J(source->GenNewToken(A, "secret", "Coin", "ABQ", 1000, 2)),
              R"({"success":false,"error":"Sorry, your transaction was not completed, please try again later"})");
    handler->Answers[1] = TStrings{"BAD"};
    // A wallet that does not open is reported with item address here, with item password by
    // GenNewTransaction and with no item by BuyQM.
    EXPECT_EQ(J(source->GenNewToken(A, "secret", "Coin", "ABQ", 1000, 2)),
              R"({"item":"address","success":false,"error":"bad address or password"})");

    // The mining right: 9999 coins and already a holder.
    chain.Balance[{2, tvrc}] = 9999 * kCoin;
    chain.Holders = {2};
    handler->Answers = {{1, ok}, {12, TStrings{B}}, {9, ok}};
    // B is a holder and one coin short. Ownership is reported, so it is checked before the funds;
    // further down exactly 10000 coins are enough.
    EXPECT_EQ(J(source->BuyQM(B, "secret")), R"({"item":"balance","success":false,"error":"you are already owner of QM"})");
    chain.Holders.clear();
    EXPECT_EQ(J(source->BuyQM(B, "secret")), R"({"item":"balance","success":false,"error":"not enough TVRC"})");
    chain.Balance[{2, tvrc}] = 10000 * kCoin;
    handler->Calls.clear();
    EXPECT_EQ(J(source->BuyQM(B, "secret")), R"({"success":true})");
    EXPECT_EQ(handler->Calls, (TStrings{"1[" + B + "|secret]", "12[]", "9[]"}));
    handler->Answers.erase(9);
    EXPECT_EQ(J(source->BuyQM(B, "secret")), R"({"success":false,"error":"Sorry, your transaction was not completed, please try again later"})");
    handler->Answers.erase(12);
    EXPECT_EQ(J(source->BuyQM(B, "secret")), R"({"success":false,"error":"Sorry, your transaction was not completed, please try again later"})");
    handler->Answers[1] = TStrings{"BAD"};
    EXPECT_EQ(J(source->BuyQM(B, "secret")), R"({"success":false,"error":"bad address or password"})");
    EXPECT_EQ(J(source->OpenWallet(B, "secret")), R"({"success":false,"error":"bad address or password"})");
}

TEST_F(SourceFixture, NewWalletAndSeedWords) {
    const std::string cant = R"({"success":false,"error":"Can't create wallet. Try restart node."})";
    // create is the answer to command 0, an address and an error text; words is the answer to
    // command 6, which is sent only after an address came. When both strings are empty, a general
    // text is given.
    struct Case {
        const char* what;
        std::optional<TStrings> create, words;
        std::string answer;
        TStrings calls;
    };
    const std::vector<Case> cases = {
        {"created", TStrings{"ADDR", ""}, TStrings{" w1 w2 "}, R"({"success":true,"address":"ADDR","words":"w1 w2"})",
         {"0[secret]", "6[secret]"}},
        {"no connection", TStrings{"", "Sorry, no connection at the moment, please try again later"}, std::nullopt,
         R"({"success":false,"error":"Sorry, no connection at the moment, please try again later"})", {"0[secret]"}},
        {"neither address nor text", TStrings{"", ""}, std::nullopt, cant, {"0[secret]"}},
        {"unanswered", std::nullopt, std::nullopt, cant, {"0[secret]"}},
        {"words unanswered", TStrings{"ADDR", ""}, std::nullopt, cant, {"0[secret]", "6[secret]"}},
    };
    for (const auto& c : cases) {
        handler->Answers = {{0, c.create}, {6, c.words}};
        handler->Calls.clear();
        EXPECT_EQ(J(source->GenNewCrypto("secret")), c.answer) << c.what;
        EXPECT_EQ(handler->Calls, c.calls) << c.what;
    }

    handler->Answers = {{13, TStrings{"OK", A}}};
    EXPECT_EQ(J(source->CheckCryptoContainerKeys({"abandon", "Zoo"})), R"({"result":true,"address":")" + A + "\"}");
    // Words go out in capitals, joined by blanks, with an empty second argument.
    EXPECT_EQ(handler->Calls.back(), "13[ABANDON ZOO|]");
    handler->Answers = {{13, TStrings{"BAD"}}};
    EXPECT_EQ(J(source->CheckCryptoContainerKeys({"x"})), R"({"result":false,"error":"incorrect words"})");
    handler->Answers.clear();
    EXPECT_EQ(J(source->CheckCryptoContainerKeys({"x"})), R"({"result":false,"error":"incorrect words"})");
}

TEST_F(SourceFixture, RestoreTakesTheAddressFromTheWordsAndStoresOnlyARegisteredOne) {
    TWalletCore wallets;
    TBlockChainSource withWallets(chain, &wallets, TBufInfoThread::TTiming{}, handler);
    const TWallet w = TWallet::Create();
    const TStrings words = SplitWords(TrimText(w.GetWords()));
    ASSERT_EQ(words.size(), 47u);

    // Each step gets one condition further: 47 words that make no valid set, then valid words
    // whose address is not on the chain, then a registered address. Command 7 is sent only once
    // the address is registered.
    EXPECT_EQ(J(withWallets.RestoreCryptoContainerKeys(TStrings(47, "abandon"), "secret")), R"({"error":"incorrect words"})");
    EXPECT_EQ(J(withWallets.RestoreCryptoContainerKeys(words, "secret")), R"({"success":false,"error":"address does not exists"})");
    EXPECT_TRUE(handler->Calls.empty());  // nothing was asked to store

    chain.Accounts.push_back(w.GetAddress());
    handler->Answers = {{7, TStrings{"OK"}}};
    EXPECT_EQ(J(withWallets.RestoreCryptoContainerKeys(words, "secret")),
              R"({"success":true,"address":")" + w.GetAddress().ToString() + "\"}");
    ASSERT_EQ(handler->Calls.size(), 1u);
    EXPECT_TRUE(handler->Calls[0].starts_with("7[" + UpperAscii(words[0]) + " "));
    handler->Answers.clear();
    EXPECT_EQ(J(withWallets.RestoreCryptoContainerKeys(words, "secret")), R"({"error":"incorrect words"})");
}

TEST_F(SourceFixture, FreedWhileItsThreadRefreshes) {
    std::atomic<int> refreshes{0};
    // A local class cannot use the enclosing function's local variables, so the counter is reached
    // through a pointer, which must be set before the thread starts. The count is returned as
    // well, so the chain seems to grow at each call.
    struct TCountingChain : TFakeChain {
        std::atomic<int>* n;
        uint64_t MainChainCnt() override { return static_cast<uint64_t>(++*n); }
    } counting;
    counting.n = &refreshes;
    auto s = std::make_unique<TBlockChainSource>(
        counting, nullptr, TBufInfoThread::TTiming{std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::chrono::milliseconds(1)},
        handler);
    // The loop below has no time limit: it ends only when the thread has called MainChainCnt six
    // times.
    s->StartThread();
    while (refreshes < 6) std::this_thread::yield();
    s.reset();  // joins the thread before anything it uses goes
    // The five milliseconds waited next are several times the longest interval given above, so a
    // thread still running would have moved the counter.
    const int after = refreshes;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(refreshes, after);
}

}  // namespace
