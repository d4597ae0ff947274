// Facade queries over chains of 10^3 and 10^6 accounts and transfers, the
// query index's first build against reading the same transfer blocks, and a
// history page of an account with 10^3, 10^5 and 10^6 transfers, from the
// index and from the whole history.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "AppCore/CryptoCore/Sha256.h"
#include "BenchNode.h"
#include "chain/AccountChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "facade/BlockChainInquiries.h"
#include "facade/QueryIndex.h"
#include "webserver/FacadeQueries.h"
#include "webserver/SourceData.h"

namespace {

// Chains in a folder of their own: `accounts` accounts and `transfers`
// transfers, among them ten of account 1 in token 2 and one to each of ten
// holders of token 3. Built once per size and kept for the whole run.
class World {
public:
    World(uint64_t accounts, uint64_t transfers) : node_(std::filesystem::temp_directory_path().string()) {
        const TLinkChain& link = node_.Link();

        // Each address is the hash of the account's number, so addresses differ and are spread
        // evenly. A flush every 10000 blocks limits what is held unwritten; the rest goes out with
        // the Flush at the end.
        for (uint64_t i = 1; i <= accounts; ++i) {
            TAccountTrxV0 t;
            t.AccountInfo.Address = Sha256Hash(ToBytesOf(i));
            Write(*link.AccountsChain, TAccountBlockV0(t, THash{}), i % 10000 == 0);
        }
        // The order matters: the transfers below name tokens by number, so TOKB must be the second
        // token and HOLD the third.
        for (const char* symbol : {"TVRC", "TOKB", "HOLD"}) {
            TTokensTrxV0 t;
            t.TokensInfo.Symbol = TSymbol::FromString(symbol);
            t.TokensInfo.Decimals = 2;
            Write(*link.TokensChain, TTokensBlockV0(t, THash{}), true);
        }
        auto transfer = [&](uint64_t from, uint64_t to, uint64_t token, uint64_t amount, bool flush) {
            TTransferTrxV0 t;
            t.TransferInfo.DirectFrom = from;
            t.TransferInfo.DirectTo = to;
            t.TransferInfo.Amount = amount;
            t.TransferInfo.TokenID = token;
            Write(*link.TransfersChain, TTransferBlockV0(t, THash{}), flush);
        };
        // Account 1 receives 5 x 100 of token 2 before it sends 5 x 10 to accounts 2 to 6, so its
        // sent amount is 50 and it has ten transfers.
        for (uint64_t i = 0; i < 5; ++i) transfer(0, 1, 2, 100, false);
        for (uint64_t i = 0; i < 5; ++i) transfer(1, 2 + i, 2, 10, false);
        // Accounts 2 to 11 get 5 of token 3 each, the ten holders BM_Query_TokenOwners checks for.
        for (uint64_t h = 0; h < 10; ++h) transfer(0, 2 + h, 3, 5, false);
        // Starts at 20 because 5 + 5 + 10 transfers are already written, which makes the total
        // equal to `transfers`. When both sizes are equal, i stays below accounts, so account 1
        // gets none of these and keeps exactly ten transfers.
        for (uint64_t i = 20; i < transfers; ++i) transfer(0, 1 + i % accounts, 1, 1, i % 10000 == 0);
        link.TransfersChain->Flush();
        link.AccountsChain->Flush();
    }
    TBlockChainInquiries& Facade() { return node_.Facade(); }
    const TLinkChain& Link() const { return node_.Link(); }

private:
    static void Write(TBaseChain& chain, TBaseBlock&& block, bool flush) {
        // The block is linked to the chain's present last block, so it must be hashed right before
        // it is written, one block at a time.
        block.HashBlock(1, chain.GetLastBlockHash(), chain.GetLastBlockID());
        // A failure throws, since figures from a partly built world would mean nothing.
        if (!chain.WriteApprovedBlock(block)) throw std::runtime_error("the block cannot be written");
        if (flush && !chain.Flush()) throw std::runtime_error("the chain cannot be flushed");
    }

    bench::TBenchNode node_;
};

// One world at a time: a larger one replaces the smaller.
World& WorldOf(uint64_t accounts, uint64_t transfers) {
    // Static because the library may call a benchmark function several times while it settles the
    // iteration count, and a world of a million blocks should not be rebuilt for each call.
    static std::unique_ptr<World> world;
    static std::pair<uint64_t, uint64_t> size;
    if (!world || size != std::make_pair(accounts, transfers)) {
        // The old world is freed before the new one is built, so the two never exist together. The
        // size is recorded last: if the build throws, world is empty and the next call builds
        // again.
        world.reset();
        world = std::make_unique<World>(accounts, transfers);
        size = {accounts, transfers};
    }
    return *world;
}

void BM_Query_SentAmount(benchmark::State& state) {
    const auto n = static_cast<uint64_t>(state.range(0));
    TBlockChainInquiries& facade = WorldOf(n, n).Facade();
    benchmark::DoNotOptimize(facade.TryGetSentAmountAllTime(1, 2));  // the first query builds the index
    for (auto _ : state) benchmark::DoNotOptimize(facade.TryGetSentAmountAllTime(1, 2));
}
BENCHMARK(BM_Query_SentAmount)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_Query_TokenOwners(benchmark::State& state) {
    const auto n = static_cast<uint64_t>(state.range(0));
    TBlockChainInquiries& facade = WorldOf(n, n).Facade();
    const TSymbol hold = TSymbol::FromString("HOLD");
    // Besides checking the data, this query runs before the timing, so a first index build stays
    // out of the figure.
    if (facade.TryGetTokenOwners(hold).size() != 10) state.SkipWithError("the token has not ten holders");
    for (auto _ : state) benchmark::DoNotOptimize(facade.TryGetTokenOwners(hold));
}
BENCHMARK(BM_Query_TokenOwners)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The transfer of a block in the middle of the chain, found by its hash.
void BM_Query_TransInfoByHash(benchmark::State& state) {
    const auto n = static_cast<uint64_t>(state.range(0));
    World& world = WorldOf(n, n);
    // The hash is taken once outside the loop, so only the search is timed; for n = 1000 it is
    // that of block 500.
    const THash hash = world.Link().TransfersChain->GetBlock(n / 2)->Header.CurrentHash;
    if (world.Facade().TryGetTransInfo(hash).block_number != n / 2) state.SkipWithError("the transfer is not found");
    for (auto _ : state) benchmark::DoNotOptimize(world.Facade().TryGetTransInfo(hash));
}
BENCHMARK(BM_Query_TransInfoByHash)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The history texts of account 1, which has ten transfers.
void BM_Query_TransactionHistory(benchmark::State& state) {
    const auto n = static_cast<uint64_t>(state.range(0));
    TBlockChainInquiries& facade = WorldOf(n, n).Facade();
    // The history has six entries for each transfer, hence 60 for ten.
    if (facade.GetTransactionHistory(1, 0).size() != 60) state.SkipWithError("the account has not ten transfers");
    for (auto _ : state) benchmark::DoNotOptimize(facade.GetTransactionHistory(1, 0));
}
BENCHMARK(BM_Query_TransactionHistory)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Both benchmarks below use the same world of this many transfers and count blocks as items, so
// their items per second can be compared directly.
constexpr uint64_t kIndexBlocks = 100000;

// Reads blocks 1 to the last one in order; block 0 is left out.
void BM_Query_ReadBlocks(benchmark::State& state) {
    const TLinkChain& link = WorldOf(1000, kIndexBlocks).Link();
    for (auto _ : state)
        for (uint64_t b = 1; b <= link.TransfersChain->GetLastBlockID(); ++b)
            benchmark::DoNotOptimize(link.TransfersChain->GetBlock(b));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * link.TransfersChain->GetLastBlockID()));
}
BENCHMARK(BM_Query_ReadBlocks)->Unit(benchmark::kMillisecond);

void BM_Query_IndexBuild(benchmark::State& state) {
    const TLinkChain& link = WorldOf(1000, kIndexBlocks).Link();
    for (auto _ : state) {
        // A new index in each pass, so nothing built in an earlier pass is reused.
        TQueryIndex index(*link.TransfersChain, *link.TokensChain, *link.ServiceResultChain);
        // The query is inside the timed loop, so a build put off until the first use is timed too.
        benchmark::DoNotOptimize(index.TransferCount(1));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * link.TransfersChain->GetLastBlockID()));
}
BENCHMARK(BM_Query_IndexBuild)->Unit(benchmark::kMillisecond);

// The data source's answers with the history index turned off.
class TScanQueries : public TFacadeQueries {
public:
    using TFacadeQueries::TFacadeQueries;
    std::optional<TAccountHistoryPage> TryGetAccountHistoryPage(const TAccountHistoryQuery&) override {
        return std::nullopt;
    }
};

// Page 1 of 10 of the transactions of account 1, which received nearly all
// of the world's transfers (one account: every transfer of token 1 is its).
template <class TQueries>
void HistoryPage(benchmark::State& state) {
    const auto n = static_cast<uint64_t>(state.range(0));
    World& world = WorldOf(1, n);
    TQueries queries(world.Facade());
    TBlockChainSource source(queries, nullptr);
    const std::string address = world.Link().AccountsChain->GetName(1).ToString();
    auto page = [&] {
        return source.GetAccDataDetails("transactions", address, {"TVRC"}, 1, 10, TTransType::All, "", "");
    };
    if (page()["list"].size() != 10) state.SkipWithError("the page has not ten transfers");
    for (auto _ : state) benchmark::DoNotOptimize(page());
}
void BM_Query_HistoryPage(benchmark::State& state) { HistoryPage<TFacadeQueries>(state); }
void BM_Query_HistoryPageScan(benchmark::State& state) { HistoryPage<TScanQueries>(state); }
BENCHMARK(BM_Query_HistoryPage)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query_HistoryPageScan)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
