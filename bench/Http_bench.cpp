/*
 * Times how long a cache takes to give one page of accounts and print it as text, for a short and
 * a very long list. A stand-alone source generates the accounts, and the cache loads them once
 * before the loop. The timed part therefore covers only picking the page and printing it.
 */
#include <benchmark/benchmark.h>

#include <cstring>

#include "AppCore/Logs.h"
#include "webserver/GlobalDataCache.h"
#include "webserver/JsonAnswer.h"

namespace {

// A facade holding `n` accounts.
class TAccountsOnly : public IGlobalListSource {
public:
    explicit TAccountsOnly(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            TAccountInfo a;
            a.BlockID = i;
            // The index fills the first bytes of the address, so each account gets a different
            // one. The 1 in byte 31 keeps account 0 from having an address of zeros only.
            std::memcpy(a.Address.data.data(), &i, sizeof i);
            a.Address.data[31] = 1;
            a.RegDate = 1600000000 + static_cast<int64_t>(i);
            accounts_.push_back(a);
        }
    }
    uint64_t MainChainCnt() override { return 1; }
    void TryGetAccounts(std::vector<TAccountInfo>& l) override { l = accounts_; }
    void TryGetTransactions(std::vector<TTransHistoryItem>&) override {}
    void TryGetTokensInfo(std::vector<TTokensInfoV0>&) override {}
    void TryGetServices(std::vector<TServiceInfoV0>&) override {}
    void TryGetMinedInfo2(std::vector<TMinedInfo>&) override {}
    std::vector<THash> TryGetMiningInfo() override { return {}; }
    void TryGetMainInfo2(std::vector<TMainInfo>&) override {}

private:
    std::vector<TAccountInfo> accounts_;
};

// One page of 10 accounts (the newest) as the answer text, from a cache of
// state.range(0) accounts: the cost must not grow with the list.
void BM_Http_GeneralInfoPage(benchmark::State& state) {
    TAccountsOnly facade(static_cast<size_t>(state.range(0)));
    TLogs log;  // writes nothing
    TGlobalDataCache cache(facade, log);
    // Must come before the loop, which only reads what the cache has loaded; the cost of copying
    // the full list stays out of the timing.
    cache.RefreshGlobalData();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = PrintAnswer(cache.GetGlobalData("accounts", 1, 10, "blocknum", false));
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Http_GeneralInfoPage)->Arg(1000)->Arg(1000000);

}  // namespace
