/*
 * Drives the cache of the general lists over a fake list source, and the thread that refreshes it.
 * A test fills the vectors of the fake, raises its Count and calls RefreshGlobalData, which
 * reloads only when the count differs from the one it last completed; GetGlobalData then sorts and
 * cuts out a page. Page compares the whole printed answer, while Keys reduces it to one value per
 * entry to check order. The thread tests use the same fixture with very short or very long pauses.
 */
#include "webserver/GlobalDataCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/TempFolder.h"
#include "webserver/BufInfoThread.h"
#include "webserver/JsonAnswer.h"
#include "webserver/Utf8Text.h"

namespace {

THash HashOf(uint8_t b) {
    THash h;
    h.data.fill(b);
    return h;
}

// A facade whose lists are whatever the test put into its "chain"; each query
// appends the entries the cached list does not hold yet and counts its calls.
// Step `FailStep` (1-based, in reload order) throws.
class TFakeLists : public IGlobalListSource {
public:
    // Count and Calls are atomic because a refresh may run on another thread. The vectors are not,
    // so a test fills them before it starts a thread.
    std::atomic<uint64_t> Count{0};
    std::vector<TAccountInfo> Acc;
    std::vector<TTransHistoryItem> Trans;
    std::vector<TTokensInfoV0> Tokens;
    std::vector<TServiceInfoV0> Services;
    std::vector<TMinedInfo> Mined;
    std::vector<THash> Mining;
    std::vector<TMainInfo> Main;
    // Steps are numbered from 1, so 0 lets all of them succeed.
    int FailStep = 0;
    std::atomic<int> Calls{0};

    uint64_t MainChainCnt() override { return Count; }
    void TryGetAccounts(std::vector<TAccountInfo>& l) override { Extend(1, l, Acc); }
    void TryGetTransactions(std::vector<TTransHistoryItem>& l) override { Extend(2, l, Trans); }
    void TryGetTokensInfo(std::vector<TTokensInfoV0>& l) override { Extend(3, l, Tokens); }
    void TryGetServices(std::vector<TServiceInfoV0>& l) override { Extend(4, l, Services); }
    void TryGetMinedInfo2(std::vector<TMinedInfo>& l) override { Extend(5, l, Mined); }
    // The holders are returned as a whole list and not appended to the caller's, so this one calls
    // Step directly instead of Extend.
    std::vector<THash> TryGetMiningInfo() override {
        Step(6);
        return Mining;
    }
    void TryGetMainInfo2(std::vector<TMainInfo>& l) override { Extend(7, l, Main); }

private:
    void Step(int n) {
        // The call is counted before the throw, so a failed step counts too.
        ++Calls;
        if (n == FailStep) throw std::runtime_error("step failed");
    }
    template <class T>
    void Extend(int n, std::vector<T>& list, const std::vector<T>& chain) {
        // The step comes first, so a failing one leaves the list as it was.
        Step(n);
        // Copying resumes at the list's length: with 3 cached entries and 4 in the chain only
        // chain[3] is added. It looks at no contents, so it still works after the cache has
        // reordered its list, but a test may only append to the chain.
        for (size_t i = list.size(); i < chain.size(); ++i) list.push_back(chain[i]);
    }
};

TTransHistoryItem Transfer(uint64_t block, const char* symbol, int64_t time) {
    TTransHistoryItem t;
    t.block_number = block;
    t.datetime = time;
    t.Token = TSymbol::FromString(symbol);
    t.sentstr = std::to_string(block);
    return t;
}

struct CacheFixture : ::testing::Test {
    TempFolder tmp;
    // The order of the members matters: the log needs the folder's path, and the cache is built on
    // chain and log. Destruction runs backwards, so the cache goes first.
    TLogs log{"TBlockChainSource", tmp.path.string()};
    TFakeLists chain;
    TGlobalDataCache cache{chain, log};

    std::string Page(const std::string& name, int32_t page, int32_t count, const std::string& sort = "blocknum",
                     bool inverse = false) {
        return PrintAnswer(cache.GetGlobalData(name, page, count, sort, inverse));
    }
    // The "block_number" (or another key's) values of a page, in order.
    std::vector<std::string> Keys(const std::string& name, const std::string& key, int32_t page, int32_t count,
                                  const std::string& sort, bool inverse) {
        std::vector<std::string> out;
        const TJsonAnswer answer = cache.GetGlobalData(name, page, count, sort, inverse);
        // Texts are taken without quotes and numbers in their JSON form, so block 4 and token aaa
        // compare as "4" and "aaa".
        for (const auto& item : answer["list"])
            out.push_back(item[key].is_string() ? item[key].get<std::string>() : item[key].dump());
        return out;
    }
};

TEST_F(CacheFixture, EmptyBeforeTheFirstRefreshAndUnknownNames) {
    for (const char* name : {"accounts", "transactions", "tokens", "services", "mined", "mining", "main_info"})
        EXPECT_EQ(Page(name, 1, 10), R"({"success":true,"amount_list":0,"list":[]})") << name;
    // An unknown name still succeeds, but its answer has no amount_list, which sets it apart from
    // a known list that is empty.
    EXPECT_EQ(Page("nothing", 1, 10), R"({"success":true,"list":[]})");
}

TEST_F(CacheFixture, ItemsAndKeyOrder) {
    chain.Count = 1;
    TAccountInfo a;
    a.BlockID = 3;
    a.Address = HashOf(1);
    a.RegDate = 1600000000;
    chain.Acc = {a};
    TTokensInfoV0 t;
    t.Owner = 2;
    // The answer must show the name without the surrounding spaces, as "Gold".
    t.Name = TName::FromString("  Gold ");
    t.Symbol = TSymbol::FromString("GLDQ");
    t.Decimals = 2;
    // The volume is answered in whole tokens: 4200000000 raw units at 2 decimals are 42000000.
    t.Volume = 4200000000;
    t.UnixTime = 1600000001;
    chain.Tokens = {t};
    TMainInfo m;
    m.IDChain = 3;
    m.IDBlock = 7;
    m.MainChainID = 9;
    m.UnixTime = 5;
    m.WitnessID = 1;
    chain.Main = {m};
    cache.RefreshGlobalData();
    // Comparing printed text also fixes the order of the keys. The account's BlockID of 3 does not
    // appear in the answer.
    EXPECT_EQ(Page("accounts", 1, 10),
              R"({"success":true,"amount_list":1,"list":[{"address":")" + a.Address.ToString() + R"(","reg_unix_date":1600000000}]})");
    EXPECT_EQ(Page("tokens", 1, 10, "datetime"),
              R"({"success":true,"amount_list":1,"list":[{"owner_id":2,"name":"Gold","symbol":"GLDQ","decimals":2,"volume":42000000,"unix_time":1600000001}]})");
    EXPECT_EQ(Page("main_info", 1, 10, "main_blocknum"),
              R"({"success":true,"amount_list":1,"list":[{"main_chain_block_id":9,"witness_id":1,"owner_sign":")" +
                  TSignedHash{}.ToString() + R"(","unix_time":5,"chain_id":3,"block_id":7,"hash_block":")" + THash{}.ToString() + R"("}]})");
}

TEST_F(CacheFixture, PagesBothWaysAndThePageFarOut) {
    chain.Count = 1;
    for (uint64_t i = 0; i < 15; ++i) chain.Trans.push_back(Transfer(i, "TVRC", static_cast<int64_t>(i)));
    cache.RefreshGlobalData();
    using V = std::vector<std::string>;
    // The 15 blocks run from 0 to 14. With inverse false, page 1 takes 14 down to 5 and page 2 the
    // remaining five; with inverse true, page 1 takes 0 to 9 and page 2 starts at 10.
    EXPECT_EQ(Keys("transactions", "block_number", 2, 10, "blocknum", false), (V{"4", "3", "2", "1", "0"}));
    EXPECT_EQ(Keys("transactions", "block_number", 2, 10, "blocknum", true), (V{"10", "11", "12", "13", "14"}));
    EXPECT_EQ(Keys("transactions", "block_number", 1, 3, "blocknum", false), (V{"14", "13", "12"}));
    // Page 3 would skip 20 of 15 entries, so the list is empty in both directions.
    EXPECT_EQ(Keys("transactions", "block_number", 3, 10, "blocknum", false), V{});
    EXPECT_EQ(Keys("transactions", "block_number", 3, 10, "blocknum", true), V{});
    // Skipping 2147483646 pages of 2 is 4294967292 entries, more than 32 bits signed can hold.
    // With the largest count as well the product is about 4.6e18, which still fits in 64 bits
    // signed. A wrapped product could land inside the list.
    EXPECT_EQ(Page("transactions", 2147483647, 2), R"({"success":true,"amount_list":15,"list":[]})");
    EXPECT_EQ(Page("transactions", 2147483647, 2147483647, "blocknum", true), R"({"success":true,"amount_list":15,"list":[]})");
    // A count far beyond the list must give the same as a page of exactly 15.
    EXPECT_EQ(Page("transactions", 1, 2147483647, "blocknum", true).size(), Page("transactions", 1, 15, "blocknum", true).size());
}

TEST_F(CacheFixture, SortsOnlyOnANewKeyAndReloadsExtend) {
    chain.Count = 1;
    chain.Trans = {Transfer(1, "BBB", 30), Transfer(2, "aaa", 10), Transfer(3, "CCC", 20)};
    cache.RefreshGlobalData();
    using V = std::vector<std::string>;
    // With inverse false, tokens run from A to Z while dates run from newest to oldest. Case is
    // ignored: by plain bytes "BBB" would come before "aaa".
    EXPECT_EQ(Keys("transactions", "token", 1, 10, "token", false), (V{"aaa", "BBB", "CCC"}));
    EXPECT_EQ(Keys("transactions", "unix_time", 1, 10, "datetime", false), (V{"30", "20", "10"}));

    // An unchanged count reloads nothing.
    chain.Trans.push_back(Transfer(4, "DDD", 5));
    const int calls = chain.Calls;
    cache.RefreshGlobalData();
    EXPECT_EQ(chain.Calls, calls);
    EXPECT_EQ(cache.GetGlobalData("transactions", 1, 10, "blocknum", false)["amount_list"], 3);

    // A grown chain extends every list; the new entry lands behind a list in
    // another order, which is sorted again for the next request.
    chain.Count = 2;
    cache.RefreshGlobalData();
    // One call for each of the seven lists, so nothing is loaded twice.
    EXPECT_EQ(chain.Calls, calls + 7);
    EXPECT_EQ(Keys("transactions", "unix_time", 1, 10, "datetime", false), (V{"30", "20", "10", "5"}));
    EXPECT_EQ(Keys("transactions", "block_number", 1, 10, "blocknum", true), (V{"1", "2", "3", "4"}));

    // The accounts keep the facade's order whatever the key.
    for (uint8_t i = 0; i < 3; ++i) chain.Acc.push_back(TAccountInfo{i, HashOf(i), 100 - i});
    // Without a new count the refresh would return early and the accounts just added would stay
    // unseen.
    chain.Count = 3;
    cache.RefreshGlobalData();
    // The dates were added as 100, 99, 98. Sorted by date, this request would start with 100;
    // starting with 98 shows that the list is merely read from its end.
    EXPECT_EQ(Keys("accounts", "reg_unix_date", 1, 10, "datetime", false), (V{"98", "99", "100"}));
    EXPECT_EQ(Keys("accounts", "reg_unix_date", 1, 10, "datetime", true), (V{"100", "99", "98"}));
}

TEST_F(CacheFixture, MiningIsServedInTheFacadeOrderUntilAnotherKeyComes) {
    chain.Count = 1;
    // 0xF0 stands before 0x80, so the list is not in byte order and a sort would be noticed.
    chain.Mining = {HashOf(0x10), HashOf(0xF0), HashOf(0x80)};  // the facade's (hexadecimal) order
    cache.RefreshGlobalData();
    using V = std::vector<std::string>;
    // This first request by address must not sort, because the list counts as ordered by that key
    // already.
    const V facade = Keys("mining", "address", 1, 10, "address", true);
    EXPECT_EQ(facade, (V{HashOf(0x10).ToString(), HashOf(0xF0).ToString(), HashOf(0x80).ToString()}));
    (void)cache.GetGlobalData("mining", 1, 10, "blocknum", false);
    // The request by another key in between changed the order the cache remembers, so this time
    // the addresses really are sorted by their text, ignoring case.
    V base58 = Keys("mining", "address", 1, 10, "address", true);
    V sorted = base58;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return LowerAscii(a) < LowerAscii(b);
    });
    EXPECT_EQ(base58, sorted);
}

TEST_F(CacheFixture, AFailedThirdStepKeepsWhatTheFirstTwoGotAndRetries) {
    chain.Count = 1;
    chain.Acc = {TAccountInfo{0, HashOf(1), 1}};
    chain.Trans = {Transfer(1, "A", 1)};
    chain.Tokens = {TTokensInfoV0{}};
    // Step 3 loads the tokens, so accounts and transactions are already in the cache when it
    // throws.
    chain.FailStep = 3;
    cache.RefreshGlobalData();
    EXPECT_EQ(cache.GetGlobalData("accounts", 1, 10, "", false)["amount_list"], 1);
    EXPECT_EQ(cache.GetGlobalData("transactions", 1, 10, "blocknum", false)["amount_list"], 1);
    EXPECT_EQ(cache.GetGlobalData("tokens", 1, 10, "datetime", false)["amount_list"], 0);
    // The count is taken over only after a complete reload. It stays 0 here, and that is why the
    // next refresh tries again although the chain's count is still 1.
    EXPECT_EQ(cache.CountBlocks(), 0u);
    EXPECT_NE(ReadFileText(tmp.path / "TBlockChainSource.log").find("[TBlockChainSource.RefreshGlobalData][lsError][Error: tm: "),
              std::string::npos);

    chain.FailStep = 0;
    cache.RefreshGlobalData();
    EXPECT_EQ(cache.GetGlobalData("tokens", 1, 10, "datetime", false)["amount_list"], 1);
    EXPECT_EQ(cache.GetGlobalData("accounts", 1, 10, "", false)["amount_list"], 1);  // each entry once
    EXPECT_EQ(cache.CountBlocks(), 1u);
}

TEST_F(CacheFixture, RefreshThreadRunsAndStopsWhileBusy) {
    chain.Count = 1;
    chain.Acc = {TAccountInfo{0, HashOf(1), 1}};
    std::atomic<int> refreshes{0};
    {
        // The thread is declared in an inner scope, after everything its lambda refers to, so it
        // has been joined before the cache is read below.
        TBufInfoThread thread([&] { cache.RefreshGlobalData(), ++refreshes; }, log,
                              {std::chrono::milliseconds(1), std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
        thread.Start();
        thread.Start();  // a second start changes nothing
        while (refreshes < 3) std::this_thread::yield();
        // Freed while running: the destructor ends and joins the thread.
    }
    // Three or more refreshes at an unchanged count leave the single account single.
    EXPECT_EQ(cache.GetGlobalData("accounts", 1, 10, "", false)["amount_list"], 1);

    // A refresh that throws is logged and the loop goes on.
    std::atomic<int> tries{0};
    // Waiting for a second try proves that the loop survived the exception of the first.
    TBufInfoThread failing([&] { ++tries, throw std::runtime_error("boom"); }, log,
                           {std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::chrono::milliseconds(1)});
    failing.Start();
    while (tries < 2) std::this_thread::yield();
    failing.Stop();
    // Running is read right after Stop, so Stop has to wait until the thread has ended.
    EXPECT_FALSE(failing.Running());
    failing.Start();  // not started again
    EXPECT_FALSE(failing.Running());
}

TEST_F(CacheFixture, AStopEndsTheFirstPauseAtOnce) {
    TBufInfoThread thread([] {}, log, {std::chrono::hours(1), std::chrono::hours(1), std::chrono::hours(1)});
    thread.Start();
    thread.Stop();  // would hang for an hour if the pause did not end
    EXPECT_FALSE(thread.Running());
}

}  // namespace
